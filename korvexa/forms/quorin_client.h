// The program's one client of the communication control Quorin1 (held by
// Form17): every call into the control goes through here, by dispatch
// identifier. Lists come back in a ResultList; parameter records as a
// ParameterRecord with named fields.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/automation/dispatch.h"

namespace korvexa {

// A Variant the program passes by reference to a list method. It stays empty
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
    // Every element in order (none when the Variant holds no array).
    std::vector<QString> items() const;

private:
    VARIANT v_;
};

// One parameter record as the control delivers it: six texts in this order.
struct ParameterRecord {
    QString code;      // ParameterCode in decimal
    QString category;  // CategoryMask in signed decimal
    QString name;
    QString unit;      // "." for a unit-less count
    QString value;
    QString raw;       // raw value text

    std::array<QString, 6> texts() const { return {code, category, name, unit, value, raw}; }
};

// The outcome of one decode: the control's result (0 record filled, 1 no
// reply, 2 not supported, 3 and 4 negative replies) and the record that very
// call delivered, if any.
struct Decoded {
    int32_t result = 0;
    std::optional<ParameterRecord> record;
};

class QuorinClient {
public:
    // The same client whose named methods answer 0 for a failed call instead
    // of raising a run-time error.
    const QuorinClient& quietly() const;

    // EngOrMet(units, code, scaleOnly, raw), then GetM22Data. A failed call
    // gives result 2 and no record.
    Decoded decode(int32_t units, int32_t code, bool scaleOnly, int32_t raw) const;
    // The record of decode, when the call delivered one.
    std::optional<ParameterRecord> decodeRecord(int32_t units, int32_t code, bool scaleOnly, int32_t raw) const;

    // The methods the program calls (each a run-time error when the call
    // fails, unless called through quietly()).
    void Disconnect() const;
    int32_t SetComPort() const;
    int32_t GetComPort() const;
    int32_t SelectedCom(int16_t port) const;
    int32_t GetKorvexa(ResultList& list) const;
    void SwitchKorvexa(int16_t variant) const;
    int32_t GetVIN(ResultList& list) const;
    int32_t GetVINfromVB(const QString& vin) const;
    int32_t GetSupported(ResultList& list) const;
    void GetModuleInfo(ResultList& list) const;
    // Hands a module information text to the control (a failure is ignored).
    void GetmoduleInfoFromVB(const QString& info) const;
    int32_t GetDTCs(ResultList& list) const;
    int32_t GetpDTCs(ResultList& list) const;
    void GetAndDisplayDTC(ResultList& list) const;
    void GetAndDisplayPDTC(ResultList& list) const;
    void FrameIn(int32_t index) const;
    void FreezeFrame(ResultList& list, const QString& text) const;
    int32_t ClearDTC() const;
    int32_t CheckMIL() const;
    // What the vehicle did for the last trouble-code or MIL call
    // (kxcommon::VehicleReply). A control that cannot tell is taken at its
    // results' word: answered.
    int32_t GetVehicleReply() const;
    // 1: the control leaves its protocol family for playback (scale-only decoding).
    void PlayBack(int16_t value) const;

private:
    explicit QuorinClient(bool quiet) : quiet_(quiet) {}
    friend const QuorinClient& quorinClient();

    // A call with its integer result (0 for a method without one); a failed
    // call is a run-time error, or answers 0 for the quiet client.
    int32_t call(int32_t dispid, std::vector<VARIANT> args = {}) const;
    // A call answering 0 when it fails, whichever the client.
    int32_t callQuietly(int32_t dispid, std::vector<VARIANT> args = {}) const;

    bool quiet_;
};

// The client of the control held by Form17.
const QuorinClient& quorinClient();

}  // namespace korvexa
