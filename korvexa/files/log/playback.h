// Playback of a log: the Open Log File For Playback command, the switch from
// realtime to playback, the playback clock Timer1 and the buttons of the
// playback bar. The handlers themselves are form1's methods.
#pragma once

#include <QString>

namespace korvexa {

// The scratch configuration: the realtime set-up kept while a log plays, which
// the next connect loads in place of a new scan.
QString scratchConfigPath();

// The switch to playback of the log at path (title: its file name, shown on
// the playback bar when it is a .kxl). With a vehicle connected the link is
// closed first, a running recording ended and the realtime set-up saved as the
// scratch configuration. Then the control is put into playback and the log
// opened at its first record. A log that cannot be read or whose header is
// refused switches nothing (connected, switchdeclined tells so).
void switchToPlayback(const QString& path, const QString& title);

}  // namespace korvexa
