// The lost-communication stop of the live passes.
#include "korvexa/forms/form21.h"
#include "korvexa/live/live_passes.h"

namespace korvexa {

void lostcomm() { lostCommunication(CommReason::LostCommunication); }

}  // namespace korvexa
