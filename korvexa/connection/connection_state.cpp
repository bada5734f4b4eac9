/*
 * Gives the shared connection variables their single definition and starting values.
 */
#include "korvexa/connection/connection_state.h"

namespace korvexa {

int32_t comportmask = 0;
double dtcaction = 0.0;
QString lastCFGfile;
QString lastVIN;

}  // namespace korvexa
