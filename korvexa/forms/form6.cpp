#include "korvexa/forms/form6.h"

namespace korvexa {

Form6& theForm6() { return kx::formInstance<Form6>(); }

}  // namespace korvexa
