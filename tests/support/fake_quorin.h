// An in-process fake of the control's dispatch interface for the program's
// tests: every identifier of _DQuorin answers with a scripted result, and every
// call is recorded in order.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/quorin_ids.h"
#include "platform/automation/dispatch.h"

namespace kxtest {

class FakeQuorin {
public:
    struct Call {
        int32_t dispid;
        std::vector<kxauto::Arg> args;
    };
    using Handler = std::function<kxauto::MethodResult(std::vector<kxauto::Arg>&)>;

    FakeQuorin();
    ~FakeQuorin();

    // A client holding one new reference to the fake.
    kxauto::DispatchClient client();

    // The integer result of a method (0 unless set).
    void setResult(int32_t dispid, int32_t value) { results_[dispid] = value; }
    // A handler that replaces the scripted result (it may fill VARIANT references).
    void setHandler(int32_t dispid, Handler h) { handlers_[dispid] = std::move(h); }
    // The settings EngOrMet gives the next decode: units flag (1 English),
    // ParameterCode, scale-only flag and raw value.
    struct Conversion {
        int32_t units = 0;
        int32_t code = 0;
        int32_t scaleOnly = 0;
        int32_t raw = 0;
    };
    // What GetM22Data answers: its result, and the record it fills its list
    // with (none: the list left untouched).
    struct Decoded {
        int32_t result = 0;
        std::vector<std::u16string> record;
    };
    // The control's decode: EngOrMet keeps its settings, and every GetM22Data
    // answers `decode` of the last ones (a handler set afterwards for either
    // replaces this one's).
    void setDecoder(std::function<Decoded(const Conversion&)> decode);
    // The settings of the last EngOrMet.
    const Conversion& conversion() const { return conversion_; }
    // GetKorvexa fills its list with these 15 reply bytes, each as a
    // one-character string; an empty vector leaves the list untouched.
    void setIdentification(std::vector<uint8_t> bytes) { ident_ = std::move(bytes); }

    // The trouble-code lists of the next readings, handed over as the
    // control hands them: GetDTCs returns the number of stored entries and
    // fills its list with their classes (element i the class of entry i; the
    // list is left untouched when there are none), GetAndDisplayDTC fills its
    // list with their texts, GetpDTCs returns the number of pending codes
    // (its list never written) and GetAndDisplayPDTC fills its list with
    // their texts. Each list has max(10, count) elements; an empty list's
    // texts are "No Trouble Codes Detected" or "No Pending Trouble Codes
    // Detected" in element 0. These replace the handlers of those methods.
    void setStoredCodes(std::vector<QString> classes, std::vector<QString> texts);
    void setPendingCodes(std::vector<QString> texts);

    const std::vector<Call>& calls() const { return calls_; }
    std::vector<int32_t> dispids() const;
    int count(int32_t dispid) const;
    void clearCalls() { calls_.clear(); }

    // Fills a VARIANT reference argument with a ResultArray of the given strings.
    static void fillList(VARIANT* ref, const std::vector<std::u16string>& items);

private:
    class Impl;
    Impl* impl_;
    kxauto::DispatchTable table_;
    std::map<int32_t, int32_t> results_;
    std::map<int32_t, Handler> handlers_;
    std::vector<uint8_t> ident_;
    Conversion conversion_;
    std::vector<Call> calls_;
    friend class Impl;
};

// The reply bytes of an identification, framed by 0x01 and 0x04: model byte
// B(8), family byte B(1), firmware B(5).B(6)B(7), date B(3)/B(4)/B(2).
std::vector<uint8_t> identification(uint8_t model, uint8_t family, uint8_t fw1, uint8_t fw2,
                                    uint8_t fw3, uint8_t month, uint8_t day, uint8_t year);

}  // namespace kxtest
