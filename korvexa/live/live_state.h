// Flags shared by the live loops and every handler that stops or restarts them.
#pragma once

namespace korvexa {

// 1.0 makes every live loop leave at its next check; 0.0 lets them run.
extern double haltflag;
// True once a live loop has updated an item in the current pass; cleared at the
// end of every pass and by every tab switch.
extern bool updating;

}  // namespace korvexa
