// The scan tool search: finds the tool on a serial port (when no vehicle is
// connected) and shows its model code, firmware version and date. A tool
// that does not say who it is is not found (searching) or lost (connected).
#pragma once

#include <optional>

#include "korvexa/connection/scantool_text.h"

namespace korvexa {

void findscantool();

// The scan tool's identification over the link held; none when the tool
// gives no valid one. Asking it sets the control's protocol family to the
// family the tool names.
std::optional<IdentBytes> scanToolIdentification();

}  // namespace korvexa
