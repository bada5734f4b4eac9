// End to end in real time: the kxsim program serves the default car on a
// pseudo-terminal reached as COM1; quorin.so, registered by quorin-regsvr into
// a registry of the test's own, is created through that registry and called by
// dispatch identifier as the host calls it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/quorin_ids.h"
#include "platform/automation/dispatch.h"
#include "tests/support/kxsim_process.h"
#include "tests/support/test_folder.h"
#include "common/build_paths.h"

namespace {

namespace fs = std::filesystem;
using namespace quorin_ids;

// Copies the texts of a string array out of a VARIANT, in index order from 0. Any other type, or a
// null array, gives an empty vector, which the size assertions in the test below then reject
// before an element is indexed.
std::vector<std::u16string> strings(const VARIANT& v) {
    std::vector<std::u16string> out;
    if (v.vt != (VT_ARRAY | VT_BSTR) || !v.parray) return out;
    // Stays -1 if the bound cannot be read, so the loop then runs zero times.
    int32_t ub = -1;
    SafeArrayGetUBound(v.parray, 1, &ub);
    for (int32_t i = 0; i <= ub; ++i) {
        BSTR b = nullptr;
        SafeArrayGetElement(v.parray, &i, &b);
        out.push_back(kxauto::bstrText(b));
        SysFreeString(b);
    }
    return out;
}

TEST(KxsimQuorinIntegration, DefaultCarThroughTheRegisteredControl) {
    const fs::path dir = kxtest::testFolder("kxsim");
    const std::string link = dir / "COM1";
    kxtest::KxsimProcess kxsim(link, "default");
    ASSERT_TRUE(kxsim.ready());
    setenv("QUORIN_COM1", link.c_str(), 1);

    const std::string registry = dir / "registry.reg";
    setenv("KX_REGISTRY", registry.c_str(), 1);
    // The single quotes keep a module path with spaces as one shell argument; with the output
    // discarded, only the exit status tells success.
    const std::string regsvr = kxcommon::inBuild(QUORIN_REGSVR_PATH) + " '" + kxcommon::inBuild(QUORIN_MODULE_PATH) + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(regsvr.c_str()), 0);

    kxauto::DispatchClient quorin;
    ASSERT_EQ(kxauto::createInstance(CLSID_Quorin, quorin), S_OK);

    // Starts as a failure, so a call that never sets it cannot pass for S_OK.
    HRESULT hr = E_FAIL;
    const int32_t found = quorin.callInt(DISPID_SetComPort, {}, &hr);
    ASSERT_EQ(hr, S_OK);
    // The low byte and bit 0x100 are checked apart: 0x101 gives 1 here and 0x100 below.
    ASSERT_EQ(found & 0xFF, 1);
    EXPECT_EQ(found & 0x100, 0x100);  // on COM1

    VARIANT info;
    VariantInit(&info);
    VARIANT result;
    VariantInit(&result);
    // The HRESULT tells whether the dispatch worked; the method's own return value comes in
    // result, and the array through the by-reference argument.
    ASSERT_EQ(quorin.call(DISPID_GetKorvexa, {kxauto::byref(info)}, &result), S_OK);
    EXPECT_EQ(result.lVal, 0);
    const auto ident = strings(info);
    VariantClear(&info);
    ASSERT_EQ(ident.size(), 15u);
    // These entries hold a number as a single character code, not as digits: 12 is char16_t(12),
    // not "12".
    EXPECT_EQ(ident[0], std::u16string(1, u'\x01'));
    EXPECT_EQ(ident[1], std::u16string(1, u'\x01'));  // family 1
    EXPECT_EQ(ident[8], std::u16string(1, char16_t(12)));  // model 12
    EXPECT_EQ(ident[14], std::u16string(1, u'\x04'));

    // 0x0110000C is 17825804 in decimal, the text expected in record[0] below.
    ASSERT_EQ(quorin.call(DISPID_EngOrMet, {kxauto::argI4(1), kxauto::argI4(0x0110000C), kxauto::argI4(0),
                                            kxauto::argI4(0)}),
              S_OK);
    VARIANT data;
    VariantInit(&data);
    VariantInit(&result);
    ASSERT_EQ(quorin.call(DISPID_GetM22Data, {kxauto::byref(data)}, &result), S_OK);
    EXPECT_EQ(result.lVal, 0);
    const auto record = strings(data);
    // record already holds copies of the texts, so the array can go before an assertion may leave
    // the test.
    VariantClear(&data);
    ASSERT_EQ(record.size(), 10u);
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(record[size_t(i)].empty()) << i;
    EXPECT_EQ(record[0], u"17825804");
    EXPECT_EQ(record[2], u"Engine Speed");
    EXPECT_EQ(record[3], u"RPM");
    // 800 to 3000 RPM in the default car.
    const double rpm = std::stod(kxauto::toU8(record[4]));
    EXPECT_GE(rpm, 800.0);
    EXPECT_LE(rpm, 3000.0);

    EXPECT_EQ(quorin.call(DISPID_Disconnect), S_OK);
}

}  // namespace
