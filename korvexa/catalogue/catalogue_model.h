// The item list that a category menu builds from the supported-parameter
// catalogue.
#pragma once

#include <QString>

namespace korvexa {

// Rows 0 to 250 by columns 0 to 5 in parameter record order: code, category
// mask, name, unit, value, raw value.
extern QString itemlistarr[251][6];

}  // namespace korvexa
