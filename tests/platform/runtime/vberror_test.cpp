// Run-time errors, the standard error box and the checked conversions.
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <stdexcept>

using namespace kx;

// The text passed to trap is a label for the failing place. It comes first in the error code,
// followed by the error number and its description, so the box ends in "58 - 9 Subscript out of
// range".
TEST(Trap, ShowsTheStandardBoxWithCodeNumberAndDescriptionAndEndsTheProcedure) {
    auto ui = installScriptedUi();
    int steps = 0;
    const bool completed = trap("58 - ", [&] {
        ++steps;
        double arr[5] = {};
        // Five elements give indexes 0 to 4, so 5 is the first one refused. The error leaves the
        // lambda here, which is why steps stays at 1.
        at(arr, 5) = 1;  // subscript out of range
        ++steps;
    });
    EXPECT_FALSE(completed);
    EXPECT_EQ(steps, 1);
    const UiCall& box = ui->last(UiCallKind::MsgBox);
    EXPECT_EQ(box.title, "Korvexa\u00AE Error");
    EXPECT_EQ(box.number, vbOKOnly);
    EXPECT_EQ(box.text,
              "An error has occured running Korvexa\u00AE for Windows.  Please contact Tellmar "
              "Electronics at " + kMakerWebAddress +
                  " with the error code 58 - 9 Subscript out of range");
}

TEST(Trap, NumberOnlyVariantOtherExceptionsAndSuccess) {
    auto ui = installScriptedUi();
    // NumberOnly drops the description, so the text stops right after 13.
    trap("M2 - 1 - ", [] { kx::raise(vbErrTypeMismatch); }, ErrorText::NumberOnly);
    EXPECT_TRUE(ui->last(UiCallKind::MsgBox).text.endsWith(" with the error code M2 - 1 - 13"));
    // An exception that is not a VbError still gets a number: a general one becomes 51 and its own
    // text "boom" is not what ends the message, while bad_alloc becomes 7.
    trap("75 - ", [] { throw std::runtime_error("boom"); });
    EXPECT_TRUE(ui->last(UiCallKind::MsgBox).text.endsWith("75 - 51 Internal error"));
    trap("76 - ", [] { throw std::bad_alloc(); });
    EXPECT_TRUE(ui->last(UiCallKind::MsgBox).text.endsWith("76 - 7 Out of memory"));
    EXPECT_TRUE(trap("1 - ", [] {}));
    EXPECT_EQ(ui->count(UiCallKind::MsgBox), 3);

    // Starting at 0 shows that the 32755 below was filled in by trapSilently. The out pointer is
    // optional, as the null call shows.
    VbError e(0);
    EXPECT_FALSE(trapSilently([] { kx::raise(cdlCancel); }, &e));
    EXPECT_EQ(e.number(), 32755);
    EXPECT_FALSE(trapSilently([] { kx::raise(cdlCancel); }, nullptr));
    EXPECT_EQ(ui->count(UiCallKind::MsgBox), 3);  // silent

    // guard takes no label, and its box has a wording of its own with the number in quotes.
    guard([] { kx::raise(vbErrOverflow); });
    EXPECT_EQ(ui->last(UiCallKind::MsgBox).text, "Run-time error '6':\n\nOverflow");
}

TEST(Conversions, ToDoubleAcceptsVbNumbersAndRefusesTheRest) {
    struct Ok {
        const char* text;
        // Hexadecimal text of four digits is read as a signed 16-bit value: &HFFFF is 65535 -
        // 65536 = -1.
        double value;
    } ok[] = {{"4", 4},      {" 8 ", 8},      {"-2.5", -2.5}, {".5", 0.5},
              {"1e3", 1000}, {"&H10", 16},    {"&HFFFF", -1}, {"+7", 7}};
    for (const auto& c : ok) EXPECT_DOUBLE_EQ(toDouble(c.text), c.value) << c.text;
    for (const char* bad : {"", " ", "abc", "4x", "1,5", "--1"}) {
        try {
            toDouble(bad);
            ADD_FAILURE() << bad;
        } catch (const VbError& e) {
            EXPECT_EQ(e.number(), vbErrTypeMismatch) << bad;
        }
    }
    EXPECT_EQ(val("12.5 km"), 12.5);
    // Blanks between digits are skipped, so the three digits join into one number.
    EXPECT_EQ(val(" 1 2 3"), 123);
    EXPECT_EQ(val("abc"), 0);
    EXPECT_EQ(val(""), 0);
}

TEST(Conversions, IntegerRoundingOverflowAndSaturation) {
    // Halves round to the even neighbour: 2.5 goes down to 2, 3.5 goes up to 4.
    EXPECT_EQ(cint(2.5), 2);
    EXPECT_EQ(cint(3.5), 4);
    EXPECT_EQ(cint(-32768), -32768);
    // Rounding comes before the range matters: 32767.5 would become 32768, one more than 16 bits
    // hold.
    EXPECT_THROW(cint(32767.5), VbError);
    EXPECT_THROW(cint(NAN), VbError);
    EXPECT_EQ(clng(2147483647.0), 2147483647L);
    EXPECT_THROW(clng(2147483648.0), VbError);
    // saturate clamps to the nearest limit where cint and clng throw, and turns NaN into 0.
    EXPECT_EQ(saturate(1e300), std::numeric_limits<long long>::max());
    EXPECT_EQ(saturate(-1e300), std::numeric_limits<long long>::min());
    EXPECT_EQ(saturate(NAN), 0);
    EXPECT_EQ(cstr(1000), "1000");
    EXPECT_EQ(cstr(0.25), "0.25");
    EXPECT_EQ(cstr(-3), "-3");
}

TEST(Indexing, SubscriptAndControlArrayErrors) {
    int a[3] = {1, 2, 3};
    EXPECT_EQ(at(a, 2), 3);
    EXPECT_THROW(at(a, -1), VbError);
    std::array<int, 2> b{};
    EXPECT_THROW(at(b, 2), VbError);
    // element reports a bad index as 340, not as the 9 of a plain subscript.
    int controls[2] = {};
    try {
        element(controls, 2);
        ADD_FAILURE();
    } catch (const VbError& e) {
        EXPECT_EQ(e.number(), 340);
    }
}
