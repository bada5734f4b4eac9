// Calls into Quorin1 as the trouble-code page makes them, and the lists the
// control hands back in a Variant.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "platform/automation/dispatch.h"

namespace korvexa {

// A call into the control with its integer result (0 for a method without
// one); a failed call is a run-time error.
int32_t callQuorin(int32_t dispid, std::vector<VARIANT> args = {});

// A Variant the page passes by reference to a list method. It stays empty
// when the method has nothing to return.
class ResultList {
public:
    ResultList() { VariantInit(&v_); }
    ~ResultList() { VariantClear(&v_); }
    ResultList(const ResultList&) = delete;
    ResultList& operator=(const ResultList&) = delete;

    VARIANT& variant() { return v_; }
    VARIANT ref() { return kxauto::byref(v_); }

    // Element i as text: a Variant that holds no array is a type mismatch
    // (13), an index outside the array is out of range (9).
    QString item(long long i) const;
    // The number of elements (0 when the Variant holds no array).
    long long size() const;

private:
    VARIANT v_;
};

}  // namespace korvexa
