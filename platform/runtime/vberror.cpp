#include "platform/runtime/vberror.h"

#include "platform/runtime/ui_services.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace kx {

const QString kMakerWebAddress = QStringLiteral("www.tellmar.com");
const QString kErrorTitle = QStringLiteral("Korvexa\u00AE Error");

// Numbers outside the table get the generic text, so a lookup cannot fail. 9 and 381 share one
// text; only the number tells them apart.
QString errorDescription(int number) {
    switch (number) {
    case 3: return QStringLiteral("Return without GoSub");
    case 5: return QStringLiteral("Invalid procedure call or argument");
    case 6: return QStringLiteral("Overflow");
    case 7: return QStringLiteral("Out of memory");
    case 9: return QStringLiteral("Subscript out of range");
    case 11: return QStringLiteral("Division by zero");
    case 13: return QStringLiteral("Type mismatch");
    case 51: return QStringLiteral("Internal error");
    case 52: return QStringLiteral("Bad file name or number");
    case 53: return QStringLiteral("File not found");
    case 54: return QStringLiteral("Bad file mode");
    case 55: return QStringLiteral("File already open");
    case 57: return QStringLiteral("Device I/O error");
    case 61: return QStringLiteral("Disk full");
    case 62: return QStringLiteral("Input past end of file");
    case 70: return QStringLiteral("Permission denied");
    case 75: return QStringLiteral("Path/File access error");
    case 76: return QStringLiteral("Path not found");
    case 91: return QStringLiteral("Object variable or With block variable not set");
    case 321: return QStringLiteral("Invalid file format");
    case 340: return QStringLiteral("Control array element doesn't exist");
    case 380: return QStringLiteral("Invalid property value");
    case 381: return QStringLiteral("Subscript out of range");
    case 438: return QStringLiteral("Object doesn't support this property or method");
    case 20476: return QStringLiteral("Buffer too small");
    case 32755: return QStringLiteral("Cancel was selected.");
    default: return QStringLiteral("Application-defined or object-defined error");
    }
}

// An empty description takes the table's text, so VbError(53, "") has the what_ text "53 File not
// found". what_ is built from the member description_, which must therefore be declared before it
// in the class.
VbError::VbError(int number, const QString& description, const QString& detail)
    : number_(number),
      description_(description.isEmpty() ? errorDescription(number) : description),
      detail_(detail),
      what_(QStringLiteral("%1 %2").arg(number).arg(description_).toStdString()) {}

void raise(int number, const QString& description) { throw VbError(number, description); }

// The empty description makes the constructor use the standard text, with the detail kept apart
// from it.
void raiseWithDetail(int number, const QString& detail) { throw VbError(number, QString(), detail); }

// Code and number are joined without a gap: code "X" with number 13 ends in "X13", or "X13 Type
// mismatch" with the description. A detail follows after a blank line in either variant.
QString standardErrorText(const QString& code, int number, const QString& description,
                          ErrorText variant, const QString& detail) {
    QString text = QStringLiteral(
                       "An error has occured running Korvexa\u00AE for Windows.  Please contact "
                       "Tellmar Electronics at ") +
                   kMakerWebAddress + QStringLiteral(" with the error code ") + code +
                   QString::number(number);
    if (variant == ErrorText::WithDescription) text += QLatin1Char(' ') + description;
    if (!detail.isEmpty()) text += QStringLiteral("\n\n") + detail;
    return text;
}

void showStandardError(const QString& code, const VbError& error, ErrorText variant) {
    ui().msgBox(standardErrorText(code, error.number(), error.description(), variant, error.detail()), vbOKOnly,
                kErrorTitle);
}

namespace {
// Runs body; the error it raised, if any, goes to out. The error is made only
// when one was raised: nearly every handler runs through here, and nearly
// every run ends without one.
bool runCaught(const std::function<void()>& body, std::optional<VbError>& out) {
    // std::bad_alloc derives from std::exception, so its handler must come first or it would be
    // reported as an internal error.
    try {
        body();
        return true;
    } catch (const VbError& e) {
        out.emplace(e);
    } catch (const std::bad_alloc&) {
        out.emplace(vbErrOutOfMemory);
    } catch (const std::exception&) {
        out.emplace(vbErrInternal);
    }
    // False guarantees that out holds an error; the callers dereference it without a check.
    return false;
}
}  // namespace

bool trap(const QString& code, const std::function<void()>& body, ErrorText variant) {
    std::optional<VbError> error;
    if (runCaught(body, error)) return true;
    // Runs after the catch has ended, so body's locals are already destroyed when the box opens.
    showStandardError(code, *error, variant);
    return false;
}

bool trapSilently(const std::function<void()>& body, VbError* error) {
    std::optional<VbError> e;
    if (runCaught(body, e)) return true;
    // The caller's error is written only on failure and may be null when just the outcome matters.
    if (error) *error = *e;
    return false;
}

void guard(const std::function<void()>& body) {
    std::optional<VbError> error;
    if (runCaught(body, error)) return;
    try {
        ui().msgBox(QStringLiteral("Run-time error '%1':\n\n%2")
                        .arg(error->number())
                        .arg(error->description()),
                    vbOKOnly, QStringLiteral("Korvexa"));
    } catch (...) {
        // Nothing may leave an event handler.
    }
}

// Maps an index with inclusive bounds to a zero-based offset: i = 3 in 1 to 10 gives 2. An empty
// range (hi below lo) raises for every i.
std::size_t subscript(long long i, long long lo, long long hi) {
    if (i < lo || i > hi) raise(vbErrSubscript);
    return static_cast<std::size_t>(i - lo);
}

namespace {

// Parses a VB number: [blanks][sign](digits[.digits]|.digits)[(e|E|d|D)[sign]digits][blanks]
// or &H / &O. Returns false when the text is not one number in full.
bool parseNumber(const QString& text, double* out, int* consumed, bool whole) {
    const QString s = text;
    int i = 0;
    const int n = s.size();
    while (i < n && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t'))) ++i;
    if (i + 1 < n && s[i] == QLatin1Char('&')) {
        const QChar k = s[i + 1].toUpper();
        int base = k == QLatin1Char('H') ? 16 : k == QLatin1Char('O') ? 8 : 0;
        // Another letter after the ampersand falls through to the decimal part, which finds no
        // digit and returns false.
        if (base) {
            int j = i + 2;
            long long v = 0;
            int digits = 0;
            while (j < n) {
                int d = -1;
                const QChar c = s[j].toUpper();
                if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d = c.unicode() - '0';
                else if (base == 16 && c >= QLatin1Char('A') && c <= QLatin1Char('F'))
                    d = c.unicode() - 'A' + 10;
                if (d < 0 || d >= base) break;
                v = v * base + d;
                // Testing after each digit keeps v within 32 bits before the next multiplication,
                // so the long long cannot overflow however long the text is.
                if (v > 0xFFFFFFFFLL) return false;
                ++digits;
                ++j;
            }
            // The digit count, leading zeros included, picks the width for the sign: &HFFFF
            // becomes 65535 - 65536 = -1, while &H10000 has five digits and stays 65536.
            if (!digits) return false;
            // &H values of up to 4 digits are 16-bit, longer ones 32-bit, as signed.
            if (digits <= 4 && v > 0x7FFF) v -= 0x10000;
            else if (v > 0x7FFFFFFF) v -= 0x100000000LL;
            while (j < n && (s[j] == QLatin1Char(' ') || s[j] == QLatin1Char('\t'))) ++j;
            if (whole && j != n) return false;
            *out = static_cast<double>(v);
            if (consumed) *consumed = j;
            return true;
        }
    }
    std::string buf;
    int j = i;
    if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-'))) buf += char(s[j++].unicode());
    // Counts digits on both sides of the point, so ".5" and "5." are numbers but "." and "-" are
    // not.
    int mant = 0;
    // isDigit also accepts digits of other scripts; the limit of 128 keeps to ASCII, so the cast
    // to char loses nothing.
    while (j < n && s[j].isDigit() && s[j].unicode() < 128) { buf += char(s[j++].unicode()); ++mant; }
    if (j < n && s[j] == QLatin1Char('.')) {
        buf += '.';
        ++j;
        while (j < n && s[j].isDigit() && s[j].unicode() < 128) { buf += char(s[j++].unicode()); ++mant; }
    }
    if (!mant) return false;
    if (j < n && (s[j].toUpper() == QLatin1Char('E') || s[j].toUpper() == QLatin1Char('D'))) {
        int k = j + 1;
        std::string exp = "e";
        if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-'))) exp += char(s[k++].unicode());
        int ed = 0;
        while (k < n && s[k].isDigit() && s[k].unicode() < 128) { exp += char(s[k++].unicode()); ++ed; }
        if (ed) {
            buf += exp;
            j = k;
        }
    }
    while (j < n && (s[j] == QLatin1Char(' ') || s[j] == QLatin1Char('\t'))) ++j;
    if (whole && j != n) return false;
    char* end = nullptr;
    // Too large a value, such as "1E400", comes back as infinity; each caller tests for that
    // itself.
    const double v = std::strtod(buf.c_str(), &end);
    *out = v;
    if (consumed) *consumed = j;
    return true;
}

}  // namespace

// Empty or blank text has no digits and raises a type mismatch, as does "12abc".
double toDouble(const QString& text) {
    double v = 0;
    if (!parseNumber(text, &v, nullptr, true)) raise(vbErrTypeMismatch);
    if (std::isinf(v)) raise(vbErrOverflow);
    return v;
}

// Takes the longest leading number and never raises for bad text: "1 2 km" compacts to "12km" and
// gives 12, "km" gives 0.
double val(const QString& text) {
    // Val ignores blanks anywhere in the number; "." is its only separator.
    QString compact;
    compact.reserve(text.size());
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
            c != QLatin1Char('\r'))
            compact += c;
    double v = 0;
    if (!parseNumber(compact, &v, nullptr, false)) return 0;
    if (std::isinf(v) || std::isnan(v)) return 0;
    return v;
}

int cint(double value) {
    // NaN compares false with both bounds, so the range test below would let it through to an
    // undefined cast.
    if (std::isnan(value)) raise(vbErrOverflow);
    const double r = std::nearbyint(value);  // default rounding: half to even
    // The range is tested after rounding: 32767.4 gives 32767, but 32767.5 rounds to 32768 and
    // overflows. Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
    if (r < -32768.0 || r > 32767.0) raise(vbErrOverflow);
    return static_cast<int>(r);
}

long clng(double value) {
    if (std::isnan(value)) raise(vbErrOverflow);
    const double r = std::nearbyint(value);
    // The bounds are those of 32 bits even where long is wider.
    if (r < -2147483648.0 || r > 2147483647.0) raise(vbErrOverflow);
    return static_cast<long>(r);
}

long long saturate(double value) {
    if (std::isnan(value)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<long long>::min());
    // The largest long long has no exact double and would round up to 2^63, which cannot be cast
    // back; the bound is therefore the next double below.
    constexpr double hi = 9.2233720368547748e18;  // below 2^63
    if (value <= lo) return std::numeric_limits<long long>::min();
    if (value >= hi) return std::numeric_limits<long long>::max();
    return static_cast<long long>(value);
}

// Strips spaces only; tabs and line ends stay. For all blanks b reaches e, and the result is
// empty.
QString Trim(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == QLatin1Char(' ')) ++b;
    while (e > b && text[e - 1] == QLatin1Char(' ')) --e;
    return text.mid(b, e - b);
}

QString cstr(double value) {
    // Negative zero also compares equal to 0, so it prints without a sign.
    if (value == 0) return QStringLiteral("0");
    // Up to 15 significant digits, as a Double prints.
    QString s = QString::number(value, 'g', 15);
    if (s.contains(QLatin1Char('e'))) {
        // VB writes 1E+20, 1E-05.
        s.replace(QLatin1Char('e'), QLatin1Char('E'));
    }
    return s;
}

}  // namespace kx
