// State of the vehicle connection and trouble-code commands.
#pragma once

#include <QString>
#include <cstdint>

namespace korvexa {

// Port mask last obtained from the control: bit n+7 set when COMn could be opened.
extern int32_t comportmask;
// The last trouble-code command: 2.0 read, 1.0 clear.
extern double dtcaction;
// Lines 3 and 4 of the state file as start-up read them.
extern QString lastCFGfile;
extern QString lastVIN;

}  // namespace korvexa
