// Flags of the main window shell.
#pragma once

#include <QString>

namespace korvexa {

// Set while a page selection command changes tabs: the next tab handler that
// sees it clears it and skips its work.
extern bool pageselect;
// Set by the Status tab's connect button; once set, loading the splash does nothing.
extern bool skipsplash;
// Set by the About command; while set, loading the splash does nothing and a
// failed scan tool search shows no dialog.
extern bool aboutmode;
// Set while a right-button rename of a table page, or a press on the gauge
// page tabs, is under way: the table page-tab click handler then leaves the
// live loop to the rename.
extern bool tabmousedown;
// Line 2 of the state file as start-up read it.
extern QString lastLOGfile;

}  // namespace korvexa

namespace korvexa {

// The application's help file, set by start-up.
extern QString appHelpFile;
// The program's help file: "Korvexa.hlp" in the program folder (shown as the
// help page Korvexa.html beside it).
QString programHelpFile();

}  // namespace korvexa
