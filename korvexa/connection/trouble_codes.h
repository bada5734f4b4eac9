// The Trouble Codes page: reading the stored and pending trouble codes with
// their titles into the page's two grids. The page's event handlers are
// members of form1 (ReReadDTC_Click, ClearDTCMIL_Click, updatemil, ...).
#pragma once

#include <QString>

namespace korvexa {

// Reads both lists and fills both grids; opens and closes the link itself
// when no vehicle is connected.
void readdtcs();

// The Trouble Codes page, the freeze frame view and the MIL indicator as at
// start-up: what was read of one vehicle is not shown for another.
void forgetTroubleCodes();

// The hint of a stored code's row: class "1" a freeze frame, class "2" a
// failure record with the row number; empty otherwise.
QString dtcHintText(const QString& dtcClass, int row);

}  // namespace korvexa
