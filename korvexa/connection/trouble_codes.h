// The Trouble Codes page: reading the stored and pending trouble codes with
// their titles into the page's two grids. The page's event handlers are
// members of form1 (ReReadDTC_Click, ClearDTCMIL_Click, updatemil, ...).
#pragma once

#include <QString>

#include "korvexa/forms/form21.h"

namespace korvexa {

// Reads both lists and fills both grids; opens and closes the link itself
// when no vehicle is connected. A list the car (or the scan tool) did not
// answer is no list: the grids keep what they held and the read ends in the
// lost-communication dialog, with lost communication while connected and "No
// Communication With Vehicle" otherwise. False when it so ended.
bool readdtcs();

// What Retry repeats on the Trouble Codes tab: the freeze frame view the car
// did not answer, else the last read or clear (dtcaction). It asks the car
// again over the link Retry opened, and declares the loss again when the car
// still does not answer.
void repeatTroubleCodeCommand();

// The scan tool or the car did not answer a trouble-code command: lost
// communication while connected, no communication otherwise. The dialog
// closes the link: a connection is lost with it. `search`: what the
// command's own search of the ports found, when it made one.
void reportNoAnswer(ToolSearch search = ToolSearch::NotMade);

// Reads and shows the freeze frame or failure record of row `row` of the
// stored-code grid, as a click on the row does while connected.
void freezeFrameView(int row);

// The Trouble Codes page, the freeze frame view and the MIL indicator as at
// start-up: what was read of one vehicle is not shown for another.
void forgetTroubleCodes();

// The hint of a stored code's row: class "1" a freeze frame, class "2" a
// failure record with the row number; empty otherwise.
QString dtcHintText(const QString& dtcClass, int row);

}  // namespace korvexa
