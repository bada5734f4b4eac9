// The scan tool search: finds the tool on a serial port (when no vehicle is
// connected) and shows its model code, firmware version and date. A tool
// that does not say who it is is not found (searching) or lost (connected).
#pragma once

namespace korvexa {

void findscantool();

// Whether the scan tool answers over the link held: it gives a valid
// identification.
bool scanToolAnswers();

}  // namespace korvexa
