// Record texts: the locale-independent formatter, the bounded buffers and the emitters.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "common/build_paths.h"
#include "common/cp1252.h"
#include "platform/automation/dispatch.h"
#include "quorin/params/format.h"
#include "quorin/params/records.h"
#include "quorin/link/result_array.h"

namespace {

using namespace quorin::params;

// Each text is checked against both a written-out result and snprintf, so neither a wrong table
// entry nor a formatter that departs from printf passes.
TEST(Format, PrintfConversionsOfTheRecordTexts) {
    struct Case {
        const char* fmt;
        double value;
        const char* expected;
    };
    // Ties that binary holds exactly round to even: 62.5 gives 62, 63.5 gives 64. A negative value
    // rounded to zero keeps its sign, and the width is only a minimum, so 1e12 prints all 13
    // digits in a field of 9.
    const Case cases[] = {
        {"%9.0f", 40, "       40"},  {"%7.0f", 40, "     40"},     {"%3.2f", 50.19607843, "50.20"},
        {"%4.1f", -12.5, "-12.5"},     {"%4.1f", 0.0, " 0.0"},       {"%-3.1f", 43.5, "43.5"},
        {"%-4.0f", 77, "77  "},        {"%-4.0f", -5, "-5  "},       {"%6.1f", 750, " 750.0"},
        {"%1.3f", 1.275, "1.275"},     {"%f", 4, "4.000000"},        {"%3.0f", -0.4, " -0"},
        {"%3.1f", 114.24, "114.2"},    {"%3.0f", 62.5, " 62"},       {"%3.0f", 63.5, " 64"},
        {"%05.1f", -2.25, "-02.2"},    {"%9.0f", 1e12, "1000000000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatReal(c.fmt, c.value), c.expected) << c.fmt << " " << c.value;
        char ref[64];
        std::snprintf(ref, sizeof ref, c.fmt, c.value);  // "C" locale here
        EXPECT_EQ(formatReal(c.fmt, c.value), ref) << c.fmt;
    }
    EXPECT_EQ(formatReal("%d", 1), "");
    // The top bit makes the value negative: -2147483648 + 4194304.
    EXPECT_EQ(formatInt(static_cast<int32_t>(0x80400000u)), "-2143289344");
    EXPECT_EQ(formatClock(1, 1, 1), "01:01:01");
    EXPECT_EQ(formatClock(123, 0, 59), "123:00:59");
}

// Fractions are dropped toward zero. 2147483648.0 is one above the int32 maximum; casting it or a
// NaN directly is undefined behaviour in C++, so the results are pinned here.
TEST(Format, TruncationSaturates) {
    EXPECT_EQ(truncToInt32(3.9), 3);
    EXPECT_EQ(truncToInt32(-3.9), -3);
    EXPECT_EQ(truncToInt32(2147483648.0), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(truncToInt32(-1e20), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(truncToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
}

// The comma-decimal locale the build makes (LOCPATH names its folder while
// the test runs), or one the system has; the "C" locale again at the end.
class CommaLocale {
public:
    CommaLocale() : hadPath_(std::getenv("LOCPATH") != nullptr) {
        // Copied because the setenv below may invalidate the pointer getenv returned.
        if (hadPath_) oldPath_ = std::getenv("LOCPATH");
        // Must come before setlocale, which searches this folder when it loads a locale.
        setenv("LOCPATH", kxcommon::inBuild(KX_TEST_LOCPATH).c_str(), 1);
        // A name counts only if its locale loads and really uses a comma; if none does, name_
        // stays null and the test stops at its assertion.
        for (const char* n : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"})
            if (std::setlocale(LC_ALL, n) && std::localeconv()->decimal_point[0] == ',') {
                name_ = n;
                break;
            }
    }
    ~CommaLocale() {
        // The locale is process-wide; left set, it would change the snprintf references of other
        // tests.
        std::setlocale(LC_ALL, "C");
        if (hadPath_) setenv("LOCPATH", oldPath_.c_str(), 1);
        else unsetenv("LOCPATH");
    }
    const char* name() const { return name_; }

private:
    bool hadPath_;
    std::string oldPath_;
    const char* name_ = nullptr;
};

TEST(Format, DecimalPointUnderACommaLocale) {
    const CommaLocale comma;
    ASSERT_NE(comma.name(), nullptr) << "no comma-decimal locale: the build makes one in "
                                     << kxcommon::inBuild(KX_TEST_LOCPATH) << " with localedef from the package locales";
    char ref[32];
    std::snprintf(ref, sizeof ref, "%3.2f", 0.5);
    EXPECT_STREQ(ref, "0,50");  // what a locale-dependent formatter would write
    EXPECT_EQ(formatReal("%3.2f", 0.5), "0.50");
    EXPECT_EQ(formatReal("%6.1f", 750), " 750.0");
    setRecordText(kxcommon::RecValue, formatReal("%1.3f", 1.275));
    EXPECT_EQ(recordText(kxcommon::RecValue), "1.275");
}

TEST(Records, TextsAreCutToTheirBuffers) {
    // Longer than every field. One byte of each width is kept for the terminator, so the 76-byte
    // name holds 75 characters.
    const std::string longText(200, 'x');
    for (int f = 0; f < kxcommon::RecordFieldCount; ++f) {
        setRecordText(static_cast<kxcommon::RecordField>(f), longText);
        EXPECT_EQ(recordText(static_cast<kxcommon::RecordField>(f)).size(),
                  static_cast<size_t>(kxcommon::RecordFieldWidth[f] - 1));
    }
    setRecordText(kxcommon::RecName, "short");
    EXPECT_EQ(recordText(kxcommon::RecName), "short");
    EXPECT_EQ(sizeof recordBuffers().value, 20u);
    EXPECT_EQ(sizeof recordBuffers().name, 76u);
}

// SafeArrayGetElement hands out a copy of the string, which the caller must free.
std::u16string element(SAFEARRAY* a, int32_t i) {
    BSTR b = nullptr;
    SafeArrayGetElement(a, &i, &b);
    std::u16string t = kxauto::bstrText(b);
    SysFreeString(b);
    return t;
}

TEST(Records, EmittersWriteSixElementsBelowTheEnd) {
    SAFEARRAY* a = quorin::link::createResultArray(12);
    VARIANT v;
    VariantInit(&v);
    // The literal is split because F would otherwise be read as a further hex digit of the escape.
    setRecord("31457284", "-2143289344", "Name", "\xB0" "F", " ", " ");
    // The index is one past the record's last element: 6 fills elements 0 to 5, and 12 fills 6 to
    // 11.
    EmitParameterRecord(a, &v, 6);
    EXPECT_EQ(v.vt, VT_ARRAY | VT_BSTR);
    // The VARIANT holds the array itself, not a copy, so the VariantClear at the end frees it.
    EXPECT_EQ(v.parray, a);
    EXPECT_EQ(element(a, 0), u"31457284");
    EXPECT_EQ(element(a, 3), u"\u00B0F");
    EXPECT_EQ(element(a, 4), u" ");  // families 1 and 3 keep a blank

    EmitParameterRecordZeroBlank(a, &v, 12);
    EXPECT_EQ(element(a, 6), u"31457284");
    EXPECT_EQ(element(a, 9), u"\u00B0F");
    EXPECT_EQ(element(a, 10), u"0");  // family 2: exactly one blank becomes "0"
    EXPECT_EQ(element(a, 11), u"0");

    // Past the end of the array the record is dropped; nothing else changes.
    setRecord("1", "2", "3", "4", "5", "6");
    EmitParameterRecord(a, &v, 18);
    EXPECT_EQ(element(a, 6), u"31457284");
    VariantClear(&v);
}

TEST(Records, ARecordThatDoesNotFitWholeIsDropped) {
    // 2000 is no multiple of 6: the 334th record of a scan would straddle the end.
    SAFEARRAY* a = quorin::link::createResultArray(2000);
    VARIANT v;
    VariantInit(&v);
    setRecord("1", "2", "3", "4", "5", "6");
    // The 333rd record ends at 1998 and fills 1992 to 1997. The next would need 1998 to 2003, so
    // elements 1998 and 1999 stay empty although they exist.
    EmitParameterRecordZeroBlank(a, &v, 1998);
    setRecord("7", "8", "9", "10", "11", "12");
    EmitParameterRecord(a, &v, 2004);
    EXPECT_EQ(v.parray, a);
    EXPECT_EQ(element(a, 1997), u"6");
    EXPECT_EQ(element(a, 1998), u"");
    EXPECT_EQ(element(a, 1999), u"");
    VariantClear(&v);
}

}  // namespace
