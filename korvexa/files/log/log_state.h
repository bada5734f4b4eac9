// Playback state shared by the program.
#pragma once

namespace korvexa {

extern bool PlaybackMode;  // a log has been opened for playback
// 1.0 while the playback clock steps, -1.0 after "Play Back Mode" in the
// lost-communication dialog, otherwise 0.0.
extern double playstate;
extern double graphrec;    // the playback record shown on the graph pages

}  // namespace korvexa
