#include "korvexa/live/live_state.h"

namespace korvexa {

double haltflag = 0.0;
bool updating = false;

}  // namespace korvexa
