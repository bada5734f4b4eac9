// State shared by the item editing commands and the Configure Item dialog.
#pragma once

#include <QString>

namespace korvexa {

// What the item being configured is, as the commands that prepare the dialog
// last said: a table row (the table row commands and a click on a table grid),
// a gauge slot (the gauge slot popups and the Page menu on a gauge page), or
// the playback clock's context (table alarms in playback).
enum class CallMode { None = 0, TableRow = 2, PlaybackClock = 3 };
extern CallMode callmode;

// What the gauge item list shows after its OK: the Configure Item dialog or
// the main window.
enum class NextForm { None = 0, ConfigureItem = 1, MainWindow = 2 };
extern NextForm nextform;

// The analog gauge kind last chosen for the dialog (1 tachometer,
// 2 speedometer, 3 temperature, 4 multi purpose; 0 none yet).
extern int analogkind;

// Which Page menu command opened the gauge slot chooser.
extern bool pendingadd;
extern bool pendingconfig;
extern bool pendingdelete;

}  // namespace korvexa
