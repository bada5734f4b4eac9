// Entry points of the live loops. The loops themselves come with the live data
// subsystem; until then a call returns at once.
#include "korvexa/shell/form1.h"

namespace korvexa {

void form1::realTable() {}
void form1::realGauge() {}
void form1::realGraph() {}

}  // namespace korvexa
