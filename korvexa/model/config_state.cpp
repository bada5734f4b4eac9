/*
 * Storage for configuration state, zero, false or empty until something sets it; ConfigIntWidth 0
 * therefore matches neither field size.
 */
#include "korvexa/model/config_state.h"

namespace korvexa {

double FileNum = 0;
QString ConfigVersion;
bool cfgchanged = false;
bool SuppressSavePrompt = false;
QString tabnames[16];

bool ConfigValid = false;
bool ConfigVinMatch = false;
int16_t ConfigIntWidth = 0;
double graphreadcount = 0;
double pagebase = 0;
double reserved5[6] = {};

}  // namespace korvexa
