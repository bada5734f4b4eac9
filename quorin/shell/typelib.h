// The type library QUORINLib: what the control declares about itself. The
// registration writes it into the class registry; names are answered from the
// dispatch table (control.h).
#pragma once

#include <cstdint>

#include "common/quorin_ids.h"

namespace quorin::shell::typelib {

constexpr const char* kName = "QUORINLib";
constexpr uint16_t kMajorVersion = 1;
constexpr uint16_t kMinorVersion = 0;
constexpr const char* kVersion = "1.0";
constexpr uint32_t kLocale = 0;  // neutral
constexpr const char* kHelpFile = "Quorin.hlp";
constexpr const char* kDocString = "Quorin ActiveX Control module";

constexpr const char* kDispatchName = "_DQuorin";
constexpr const char* kDispatchDoc = "Dispatch interface for Quorin Control";
constexpr const char* kEventsName = "_DQuorinEvents";
constexpr const char* kEventsDoc = "Event interface for Quorin Control";
constexpr const char* kCoClassName = "Quorin";
constexpr const char* kCoClassDoc = "Quorin Control";

}  // namespace quorin::shell::typelib
