// Run-time errors with the VB error number and description, thrown as C++
// exceptions and caught at the handler boundary by trap(), which shows the
// program's standard error box with the handler's code.
#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <string>

namespace kx {

// Error numbers the program raises or meets.
enum : int {
    vbErrInvalidCall = 5,
    vbErrOverflow = 6,
    vbErrOutOfMemory = 7,
    vbErrSubscript = 9,
    vbErrDivisionByZero = 11,
    vbErrTypeMismatch = 13,
    vbErrInternal = 51,
    vbErrBadFileNumber = 52,
    vbErrFileNotFound = 53,
    vbErrBadFileMode = 54,
    vbErrFileAlreadyOpen = 55,
    vbErrInputPastEnd = 62,
    vbErrPathFileAccess = 75,
    vbErrPathNotFound = 76,
    vbErrInvalidFileFormat = 321,
    vbErrControlArrayElement = 340,
    vbErrInvalidPropertyValue = 380,
    cdlCancel = 32755,  // common dialog: "Cancel was selected."
};

// The standard description of an error number ("Subscript out of range", ...);
// "Application-defined or object-defined error" for numbers it does not know.
QString errorDescription(int number);

// A run-time error. An empty description takes the standard one. The
// detail, when there is one, says in words what the error met: the file and
// the reason ("/home/a/trip.kxl is a named pipe, not a file").
class VbError : public std::exception {
public:
    explicit VbError(int number, const QString& description = QString(), const QString& detail = QString());
    int number() const noexcept { return number_; }
    const QString& description() const noexcept { return description_; }
    const QString& detail() const noexcept { return detail_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    int number_;
    QString description_;
    QString detail_;
    std::string what_;
};

// Err.Raise. Under "using namespace kx" write kx::raise (the C library has a
// raise(int) of its own) or raiseError.
[[noreturn]] void raise(int number, const QString& description = QString());
[[noreturn]] inline void raiseError(int number, const QString& description = QString()) {
    raise(number, description);
}
// The same with the standard description and a detail in words.
[[noreturn]] void raiseWithDetail(int number, const QString& detail);

// --- the standard error box ----------------------------------------------------

// The maker's web address in the standard error text.
extern const QString kMakerWebAddress;
// "Korvexa® Error"
extern const QString kErrorTitle;

enum class ErrorText {
    WithDescription,  // code, number, a blank and the description
    NumberOnly,       // code and number alone
};

// "An error has occured running Korvexa® for Windows.  Please contact Tellmar
// Electronics at <address> with the error code <code><number>[ <description>]",
// and after a blank line the detail when there is one.
QString standardErrorText(const QString& code, int number, const QString& description,
                          ErrorText variant = ErrorText::WithDescription, const QString& detail = QString());

// Shows the standard error box (OK only, title "Korvexa® Error") through ui(),
// with the error's detail.
void showStandardError(const QString& code, const VbError& error,
                       ErrorText variant = ErrorText::WithDescription);

// The handler trap: runs body; a run-time error ends it and shows the
// standard error box with the code ("58 - ", "M3 - 14 - ", "57.3 - ").
// Other C++ exceptions count as error 51 (internal error). Returns true when
// body ran to its end.
bool trap(const QString& code, const std::function<void()>& body,
          ErrorText variant = ErrorText::WithDescription);

// A trap that ends the procedure silently (file dialog commands, readers).
// Returns true when body ran to its end; the error, if any, in *error.
bool trapSilently(const std::function<void()>& body, VbError* error = nullptr);

// The last line of defence at an event boundary without a trap of its own:
// a run-time error that reaches it is shown as "Run-time error 'n':" with its
// description and the program goes on (an exception must never leave an
// event handler into the window system).
void guard(const std::function<void()>& body);

// --- checked conversions and indexing -------------------------------------------

// Throws 9 unless lo <= i <= hi; returns i as an index.
std::size_t subscript(long long i, long long lo, long long hi);

// Array element with a bounds check (error 9), for arrays declared 0..N-1.
template <class T, std::size_t N>
T& at(T (&array)[N], long long i) {
    return array[subscript(i, 0, static_cast<long long>(N) - 1)];
}
template <class T, std::size_t N>
const T& at(const T (&array)[N], long long i) {
    return array[subscript(i, 0, static_cast<long long>(N) - 1)];
}
template <class T, std::size_t N>
T& at(std::array<T, N>& array, long long i) {
    return array[subscript(i, 0, static_cast<long long>(N) - 1)];
}
template <class T, std::size_t N>
const T& at(const std::array<T, N>& array, long long i) {
    return array[subscript(i, 0, static_cast<long long>(N) - 1)];
}

// Control array element: throws 340 unless 0 <= i < N.
template <class T, std::size_t N>
T& element(T (&controls)[N], long long i) {
    if (i < 0 || i >= static_cast<long long>(N)) {
        raise(vbErrControlArrayElement,
              QStringLiteral("Control array element '%1' doesn't exist").arg(i));
    }
    return controls[i];
}

// Text to number as VB's implicit conversion does it: blanks around are
// allowed, "." is the decimal separator whatever the locale, an optional
// sign and exponent, &H hex; an empty or non-numeric text throws 13.
double toDouble(const QString& text);
// VB Val: the leading number of the text, 0 when there is none; never throws.
double val(const QString& text);
// CInt / CLng: round half to even; out of range throws 6.
int cint(double value);
long clng(double value);
// Integer from a double for an index or a count: saturates instead of
// overflowing (NaN gives 0).
long long saturate(double value);

// Number to text as VB's Str$/CStr of a Double gives it for the values the
// program formats: shortest form, "." separator, no thousands separator.
QString cstr(double value);

// VB Trim: the text without the blanks around it (blanks only, no other
// white space).
QString Trim(const QString& text);

}  // namespace kx
