/*
 * Storage for the editing commands' shared choices, with nothing chosen or pending at start.
 */
#include "korvexa/model/editing_state.h"

namespace korvexa {

CallMode callmode = CallMode::None;
NextForm nextform = NextForm::None;
int analogkind = 0;
bool pendingadd = false;
bool pendingconfig = false;
bool pendingdelete = false;

}  // namespace korvexa
