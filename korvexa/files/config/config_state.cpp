/*
 * Defines the shared configuration globals, which start zero, false or empty.
 */
#include "korvexa/files/config/config_state.h"

namespace korvexa {

double FileNum = 0;
QString ConfigVersion;
bool cfgchanged = false;
bool SuppressSavePrompt = false;
QString tabnames[16];

}  // namespace korvexa
