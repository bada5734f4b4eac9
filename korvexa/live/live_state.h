// Flags shared by the live loops and every handler that stops or restarts them.
#pragma once

#include <QString>

namespace korvexa {

// Set, every live loop leaves at its next check; clear, they run.
extern bool haltflag;
// True once a live loop has updated an item in the current pass; cleared at the
// end of every pass and by every tab switch.
extern bool updating;

// Last live reading per four-gauge slot and per table page row: [0] unit text,
// [1] value text, [2] raw text.
extern QString gauge4last[21][3];
extern QString tablelast[5][27][3];

}  // namespace korvexa
