#include "korvexa/pages/gauges/form9.h"

namespace korvexa {

Form9& theForm9() { return kx::formInstance<Form9>(); }

}  // namespace korvexa
