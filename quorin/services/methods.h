// The service methods of _DQuorin in dispatch form, beside the service each one
// calls (the link's in link_methods.cpp). Arguments arrive unpacked and
// coerced in the order of their parameters in the method list
// (DQUORIN_SERVICE_METHODS, common/quorin_ids.h), which also gives each one's
// parameters and result. The dispatch table has already refused a call with
// another number of arguments, so a method takes its arguments unchecked.
#pragma once

#include <vector>

#include "common/quorin_ids.h"
#include "platform/automation/dispatch.h"

namespace quorin::methods {

using kxauto::Arg;
using kxauto::MethodResult;
using Args = std::vector<Arg>;

#define QUORIN_DECLARE_METHOD(name, ...) MethodResult name(Args& a);
DQUORIN_SERVICE_METHODS(QUORIN_DECLARE_METHOD)
#undef QUORIN_DECLARE_METHOD

}  // namespace quorin::methods
