// Configuration state shared by the program.
#pragma once

#include <QString>

namespace korvexa {

extern double FileNum;            // file number the configuration writers and readers use
extern QString ConfigVersion;     // version line of the configuration header
extern bool cfgchanged;           // the page configuration was edited since loaded or saved
extern bool SuppressSavePrompt;   // while True, closing the configuration asks nothing
// Names of the fifteen pages: 0-4 table, 5-9 gauge, 10-14 graph; 15 spare.
extern QString tabnames[16];

}  // namespace korvexa
