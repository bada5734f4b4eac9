// GUID text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include <optional>
#include <string>

#include "platform/automation/oleauto.h"

namespace kxauto {

std::string guidToString(const GUID& g);                      // upper-case, with braces
std::optional<GUID> guidFromString(const std::string& text);  // braces optional, any case

}  // namespace kxauto
