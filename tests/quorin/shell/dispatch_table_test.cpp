// The dispatch table of _DQuorin: every identifier reaches the method of its
// row with the arguments in declaration order, and names resolve to the
// identifiers the host binds by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/quorin_ids.h"
#include "platform/automation/dispatch.h"
#include "quorin/shell/control.h"

namespace {

using kxauto::Arg;
using kxauto::ArgType;
using kxauto::MethodResult;
using quorin::shell::MethodSet;

// The table under test is compared with kRows, a separate list of what a host relies on:
// identifier, name, parameter types and result type. recordingSet supplies handlers that log their
// arguments and return a marker number, and markerOf works out the same marker again from a name.
// Both walk QUORIN_METHODS, so the marker depends on the order of that list. The tests invoke
// through the table and then compare the log and the returned marker with the row. A new method
// needs an entry in both kRows and QUORIN_METHODS.
constexpr ArgType None = ArgType::None, I2 = ArgType::I2, I4 = ArgType::I4, Text = ArgType::Text,
                  Ref = ArgType::VariantRef;

// params stands in declaration order, and a result of None means the returned VARIANT is not
// checked.
struct Row {
    int32_t dispid;
    std::u16string name;
    std::vector<ArgType> params;
    ArgType result;
};

// The number of rows must equal the number of methods in the table, so a method added on one side
// alone fails the first test.
const std::vector<Row> kRows = {
    {1, u"Disconnect", {}, None},
    {2, u"GetVINfromVB", {Text}, I4},
    {3, u"ClearFreezeAndFail", {}, I4},
    {4, u"ClearDTC", {}, I4},
    {5, u"GetSupported", {Ref}, I4},
    {6, u"GetAndDisplayDTC", {Ref}, None},
    {7, u"GetAndDisplayPDTC", {Ref}, None},
    {8, u"FrameIn", {I4}, None},
    {9, u"FreezeFrame", {Ref, Text}, None},
    {10, u"GetDTCs", {Ref}, I4},
    {11, u"GetpDTCs", {Ref}, I4},
    {12, u"EngOrMet", {I4, I4, I4, I4}, None},
    {13, u"GetM22Data", {Ref}, I4},
    {14, u"GetVIN", {Ref}, I4},
    {15, u"GetKorvexa", {Ref}, I4},
    {16, u"SetComPort", {}, I4},
    {17, u"GetComPort", {}, I4},
    {18, u"SelectedCom", {I2}, I2},
    {19, u"CheckMIL", {}, I4},
    {20, u"SwitchKorvexa", {I2}, None},
    {21, u"PlayBack", {I2}, None},
    {22, u"InitOCX", {}, I2},
    {23, u"ResetKorvexa", {}, None},
    {24, u"GetModuleInfo", {Ref}, None},
    {25, u"GetmoduleInfoFromVB", {Text}, I4},
    {26, u"GetVehicleReply", {}, I4},
    {-552, u"AboutBox", {}, None},
};

// args keeps the order in which the handler received them, which is compared position by position
// with the row.
struct Call {
    std::u16string method;
    std::vector<Arg> args;
};

// The position in this list fixes a method's marker: Disconnect gets 1000, GetVINfromVB 1001, and
// AboutBox, the last, 1026. The names must match the members of MethodSet, since RECORD assigns to
// each of them.
#define QUORIN_METHODS(X)                                                                    \
    X(Disconnect) X(GetVINfromVB) X(ClearFreezeAndFail) X(ClearDTC) X(GetSupported)          \
    X(GetAndDisplayDTC) X(GetAndDisplayPDTC) X(FrameIn) X(FreezeFrame) X(GetDTCs) X(GetpDTCs) \
    X(EngOrMet) X(GetM22Data) X(GetVIN) X(GetKorvexa) X(SetComPort) X(GetComPort)           \
    X(SelectedCom) X(CheckMIL) X(SwitchKorvexa) X(PlayBack) X(InitOCX) X(ResetKorvexa)       \
    X(GetModuleInfo) X(GetmoduleInfoFromVB) X(GetVehicleReply) X(AboutBox)

// Every handler records its own name and arguments and returns a value of its own.
MethodSet recordingSet(std::vector<Call>& calls) {
    MethodSet s;
    int32_t marker = 1000;
// The marker is captured by value as each lambda is made, so every handler keeps its own number.
// The log is captured by reference and must outlive the set and any table built from it; the tests
// declare it first for that reason.
#define RECORD(m)                                                     \
    s.m = [&calls, value = marker++](std::vector<Arg>& args) {       \
        calls.push_back({kxauto::toU16(#m), args});                               \
        return MethodResult{value, S_OK};                              \
    };
    QUORIN_METHODS(RECORD)
#undef RECORD
    return s;
}

int32_t markerOf(const std::u16string& name) {
    // The start value must equal the one in recordingSet.
    int32_t marker = 1000;
// Each name that does not match moves the marker on by one: ClearDTC passes three names and
// returns 1003.
#define MARK(m) \
    if (name == kxauto::toU16(#m)) return marker; \
    ++marker;
    // A name outside the list falls through to -1, which no recording handler returns.
    QUORIN_METHODS(MARK)
#undef MARK
    return -1;
}

// Only the letters A to Z are changed, which is enough for the method names in kRows.
std::u16string lowered(std::u16string s) {
    for (auto& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return s;
}

TEST(QuorinDispatchTable, EveryIdentifierReachesTheMethodOfItsRow) {
    std::vector<Call> calls;
    const kxauto::DispatchTable table = quorin::shell::buildDispatchTable(recordingSet(calls));
    // The loop visits only the rows, so this count is what catches a method the table has and
    // kRows lacks.
    ASSERT_EQ(table.methods().size(), kRows.size());

    for (const Row& row : kRows) {
        SCOPED_TRACE(kxauto::toU8(row.name));
        const kxauto::MethodDef* def = table.find(row.dispid);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->name, row.name);
        EXPECT_EQ(def->params, row.params);
        EXPECT_EQ(def->result, row.result);

        // Arguments with a distinct value per position, passed last first.
        std::vector<VARIANT> holders(row.params.size());
        std::vector<VARIANT> natural;
        for (size_t i = 0; i < row.params.size(); ++i) {
            VariantInit(&holders[i]);
            switch (row.params[i]) {
                case I2: natural.push_back(kxauto::argI2(static_cast<int16_t>(11 + i))); break;
                // 70000 does not fit in 16 bits, so an I4 argument narrowed on its way would show.
                // EngOrMet gets 70000 to 70003.
                case I4: natural.push_back(kxauto::argI4(static_cast<int32_t>(70000 + i))); break;
                // The digit is the position, so the second argument of FreezeFrame is "text1".
                // This works for up to ten parameters.
                case Text: natural.push_back(kxauto::argText(u"text" + std::u16string(1, u'0' + i))); break;
                // The argument refers to the holder by address, which is why holders has its full
                // size before the loop and must not grow.
                default: natural.push_back(kxauto::byref(holders[i])); break;
            }
        }
        // DISPPARAMS carries arguments last first: for FreezeFrame, element 0 is the text and
        // element 1 the reference. The copies are shallow and share their strings with natural.
        std::vector<VARIANT> reversed(natural.rbegin(), natural.rend());
        DISPPARAMS params{reversed.data(), nullptr, static_cast<uint32_t>(reversed.size()), 0};
        VARIANT result;
        VariantInit(&result);
        // The log is emptied for each row, so exactly one entry may follow the invoke.
        calls.clear();
        ASSERT_EQ(table.invoke(row.dispid, DISPATCH_METHOD, &params, &result, nullptr), S_OK);

        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].method, row.name);
        ASSERT_EQ(calls[0].args.size(), row.params.size());
        for (size_t i = 0; i < row.params.size(); ++i) {
            switch (row.params[i]) {
                case I2: EXPECT_EQ(calls[0].args[i].i, 11 + static_cast<int32_t>(i)); break;
                case I4: EXPECT_EQ(calls[0].args[i].i, 70000 + static_cast<int32_t>(i)); break;
                case Text: EXPECT_EQ(calls[0].args[i].text, u"text" + std::u16string(1, u'0' + i)); break;
                // The handler must get the caller's own VARIANT, not a copy, or results written to
                // it would be lost.
                default: EXPECT_EQ(calls[0].args[i].ref, &holders[i]); break;
            }
        }
        if (row.result == I2) {
            EXPECT_EQ(result.vt, VT_I2);
            // Markers run from 1000 to 1026 and so fit a 16-bit result too.
            EXPECT_EQ(result.iVal, markerOf(row.name));
        } else if (row.result == I4) {
            EXPECT_EQ(result.vt, VT_I4);
            EXPECT_EQ(result.lVal, markerOf(row.name));
        }
        VariantClear(&result);
        // Strings are freed through natural only; clearing reversed as well would free them twice.
        for (VARIANT& v : natural)
            if (v.vt == VT_BSTR) VariantClear(&v);

        // The name resolves to the identifier, in any case.
        for (std::u16string name : {row.name, lowered(row.name)}) {
            // The lookup takes pointers to mutable text, hence the loop's own copy of each name.
            char16_t* names[] = {name.data()};
            int32_t id = 0;
            EXPECT_EQ(table.getIDsOfNames(names, 1, &id), S_OK);
            EXPECT_EQ(id, row.dispid);
        }
    }
}

TEST(QuorinDispatchTable, BoundIdentifiersMatchTheSharedConstants) {
    const kxauto::DispatchTable table = quorin::shell::buildDispatchTable();
    EXPECT_EQ(table.find(quorin_ids::DISPID_SelectedCom)->name, u"SelectedCom");
    EXPECT_EQ(table.find(quorin_ids::DISPID_GetmoduleInfoFromVB)->name, u"GetmoduleInfoFromVB");
    EXPECT_EQ(table.find(quorin_ids::DISPID_AboutBox)->name, u"AboutBox");
    EXPECT_EQ(table.find(quorin_ids::DISPID_InitOCX)->name, u"InitOCX");
}

TEST(QuorinDispatchTable, UnknownIdentifiersNamesAndWrongCountsAreRefused) {
    std::vector<Call> calls;
    const kxauto::DispatchTable table = quorin::shell::buildDispatchTable(recordingSet(calls));
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // 0 and 27 lie just outside the run from 1 to 26, and -1 is a negative identifier other than
    // that of AboutBox.
    for (int32_t dispid : {0, 27, 99, -1}) {
        EXPECT_EQ(table.invoke(dispid, DISPATCH_METHOD, &none, nullptr, nullptr),
                  DISP_E_MEMBERNOTFOUND)
            << dispid;
    }
    // One argument fewer or more than a method takes never reaches it: the
    // methods take their arguments unchecked.
    for (const Row& row : kRows) {
        SCOPED_TRACE(kxauto::toU8(row.name));
        // One element more than the method takes is enough for the larger of the two counts.
        std::vector<VARIANT> args(row.params.size() + 1);
        // The values need not suit the parameter types, since the count alone must cause the
        // refusal.
        for (VARIANT& v : args) v = kxauto::argI4(1);
        for (size_t count : {row.params.size() - 1, row.params.size() + 1}) {
            // For a method without parameters, size() - 1 wraps round to the largest size_t and is
            // skipped here. A method with four is tried with 3 and 5.
            if (count > args.size()) continue;  // none fewer than none
            DISPPARAMS wrong{args.data(), nullptr, static_cast<uint32_t>(count), 0};
            EXPECT_EQ(table.invoke(row.dispid, DISPATCH_METHOD, &wrong, nullptr, nullptr), DISP_E_BADPARAMCOUNT)
                << count;
        }
    }
    // The log stays empty across both loops, so no refused call ran a handler first.
    EXPECT_TRUE(calls.empty());

    std::u16string unknown = u"NoSuchMethod";
    char16_t* names[] = {unknown.data()};
    int32_t id = 0;
    EXPECT_EQ(table.getIDsOfNames(names, 1, &id), DISP_E_UNKNOWNNAME);
    // The output started at 0, so the failed lookup itself wrote DISPID_UNKNOWN.
    EXPECT_EQ(id, DISPID_UNKNOWN);
}

}  // namespace
