// The scan tool search: finds the tool on a serial port (when no vehicle is
// connected) and shows its model code, firmware version and date.
#pragma once

namespace korvexa {

void findscantool();

}  // namespace korvexa
