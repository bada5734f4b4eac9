#include "korvexa/live/live_state.h"

namespace korvexa {

double haltflag = 0.0;
bool updating = false;

QString gauge4last[21][3];
QString tablelast[5][27][3];

}  // namespace korvexa
