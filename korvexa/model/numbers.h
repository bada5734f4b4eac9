// Texts of the model read as numbers: item values, alarm limits, codes.
#pragma once

#include <QString>

#include <optional>

namespace korvexa {

// A value or limit text as a number, when the numeric test accepts it (VB's
// conversion: blanks around, "." decimal separator, sign, exponent); none for
// a text that is no number or out of the double range.
std::optional<double> numericValue(const QString& text);

}  // namespace korvexa
