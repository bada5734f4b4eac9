// Configuration state shared by the program.
#pragma once

#include <QString>

#include <cstdint>

namespace korvexa {

extern double FileNum;            // file number the configuration writers and readers use
extern QString ConfigVersion;     // version line of the configuration header
extern bool cfgchanged;           // the page configuration was edited since loaded or saved
extern bool SuppressSavePrompt;   // while True, closing the configuration asks nothing
// Names of the fifteen pages: 0-4 table, 5-9 gauge, 10-14 graph; 15 spare.
extern QString tabnames[16];

// The result of the last configuration header read.
extern bool ConfigValid;          // one of the accepted version lines
extern bool ConfigVinMatch;       // the VIN matched the VIN label, or playback mode was on
extern int16_t ConfigIntWidth;    // 3 for 4-byte integer fields, 1 for 2-byte fields
extern double graphreadcount;     // non-empty axes of the last graph-item record read
extern double pagebase;           // first graph slot of the graph page being read
extern double reserved5[6];       // a record kept only by the configuration files

}  // namespace korvexa
