// Playback state shared by the program.
#pragma once

#include <QString>

#include <cstdint>

namespace korvexa {

extern bool PlaybackMode;  // a log has been opened for playback
// 1.0 while the playback clock steps, -1.0 after "Play Back Mode" in the
// lost-communication dialog, otherwise 0.0.
extern double playstate;
extern double graphrec;    // the playback record shown on the graph pages

// Name of the file whose configuration section is read next: a log's path, or
// "temp.kxl" for the export; "" for a configuration file.
extern QString cfgsource;
// Non-zero while the export reads a log's configuration section.
extern int16_t exporting;

}  // namespace korvexa
