/*
 * Storage for the live loops' shared state; both flags start clear.
 */
#include "korvexa/live/live_state.h"

namespace korvexa {

bool haltflag = false;
bool updating = false;

QString gauge4last[21][3];
QString tablelast[5][27][3];

}  // namespace korvexa
