#include "korvexa/files/log/log_state.h"

namespace korvexa {

bool PlaybackMode = false;
double playstate = 0.0;
double graphrec = 0.0;

QString cfgsource;
int16_t exporting = 0;

}  // namespace korvexa
