// The acquisition passes of the live loops and the lost-communication stop
// (used by the driver in live_loops.cpp).
#pragma once

namespace korvexa {

class form1;

// How a pass ended: through all its items, cut short (the stop flag, another
// page or loop wanted), after a lost communication (no end of pass), or with
// the program or the window ending.
enum class PassEnd { Done, Cut, Lost, Exit };

// One pass over the slots of gauge page `page` (0-4) in layout 4 or 8.
// `polled` is set when the pass made an exchange with the control.
PassEnd gaugePass(form1& f, int layout, int page, bool& polled);
// One pass over the 26 rows of table page `page` (0-4).
PassEnd tablePass(form1& f, int page, bool& polled);
// One pass over the four axes of graph page `page` (0-4): each axis with an
// item polled once and plotted at graphpoint on its curve (the number of axes
// with an item before it), without yielding.
PassEnd graphPass(form1& f, int page);

// The lost-communication stop: every live loop halted, the window in its
// disconnected look (the connected label keeps "YES"), a recording closed on
// whole entries, and the lost-communication dialog shown modally.
void lostcomm();

}  // namespace korvexa
