#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include "platform/automation/dispatch.h"
#include "platform/automation/guid.h"
#include "platform/automation/registry.h"
#include "tests/support/test_folder.h"
#include "common/build_paths.h"

namespace fs = std::filesystem;
using namespace kxauto;

namespace {

// Records what each handler received.
struct Seen {
    std::vector<Arg> args;
};

DispatchTable makeTable(Seen& seen) {
    DispatchTable t;
    auto record = [&seen](int32_t value) {
        return [&seen, value](std::vector<Arg>& a) {
            seen.args = a;
            return MethodResult{value};
        };
    };
    t.add({1, u"Mixed", {ArgType::I2, ArgType::I4, ArgType::Text}, ArgType::I2, record(-2)});
    t.add({2, u"Fill", {ArgType::VariantRef}, ArgType::I4, [&seen](std::vector<Arg>& a) {
               seen.args = a;
               VariantClear(a[0].ref);
               a[0].ref->vt = VT_I4;
               a[0].ref->lVal = 99;
               return MethodResult{70000};
           }});
    t.add({3, u"Nothing", {}, ArgType::None, record(0)});
    t.add({4, u"Fails", {}, ArgType::I2, [](std::vector<Arg>&) { return MethodResult::notImplemented(); }});
    t.add({5, u"Throws", {}, ArgType::I2, [](std::vector<Arg>&) -> MethodResult { throw std::runtime_error("x"); }});
    return t;
}

// Arguments in natural order -> DISPPARAMS order (last first).
struct Params {
    explicit Params(std::vector<VARIANT> natural) : v(natural.rbegin(), natural.rend()) {
        dp = {v.empty() ? nullptr : v.data(), nullptr, uint32_t(v.size()), 0};
    }
    ~Params() {
        for (VARIANT& a : v) VariantClear(&a);
    }
    std::vector<VARIANT> v;
    DISPPARAMS dp;
};

}  // namespace

TEST(DispatchTable, UnpacksReversedArgumentsWithCoercions) {
    Seen seen;
    const DispatchTable t = makeTable(seen);
    int16_t byrefI2 = 300;
    VARIANT r1;
    VariantInit(&r1);
    r1.vt = VT_BYREF | VT_I2;
    r1.piVal = &byrefI2;

    struct Case {
        std::vector<VARIANT> args;
        int32_t a, b;
        std::u16string text;
    };
    VARIANT longAsI2 = argI4(-32768), r8;
    VariantInit(&r8);
    r8.vt = VT_R8;
    r8.dblVal = 6.5;
    VARIANT nullText;
    VariantInit(&nullText);
    nullText.vt = VT_BSTR;
    std::vector<Case> cases;
    cases.push_back({{argI2(-1), argI4(100000), argText(u"abc")}, -1, 100000, u"abc"});
    cases.push_back({{longAsI2, argI2(-7), nullText}, -32768, -7, u""});   // Long into Integer, null string
    cases.push_back({{r1, r8, argI4(42)}, 300, 6, u"42"});                 // by reference, rounded, number as text
    cases.push_back({{argText(u"12"), argText(u" -3 "), argI2(5)}, 12, -3, u"5"});
    for (Case& c : cases) {
        Params p(c.args);
        VARIANT result;
        result.vt = 0xFFFF;  // overwritten, never read
        ASSERT_EQ(t.invoke(1, DISPATCH_METHOD, &p.dp, &result, nullptr), S_OK);
        ASSERT_EQ(seen.args.size(), 3u);
        EXPECT_EQ(seen.args[0].i, c.a);
        EXPECT_EQ(seen.args[1].i, c.b);
        EXPECT_EQ(seen.args[2].text, c.text);
        EXPECT_EQ(result.vt, VT_I2);
        EXPECT_EQ(result.iVal, -2);
    }
}

TEST(DispatchTable, RefusesWrongCallsWithTheirErrors) {
    Seen seen;
    const DispatchTable t = makeTable(seen);
    uint32_t argerr = 99;
    {
        Params p({argI4(40000), argI4(1), argText(u"")});  // too big for Integer
        EXPECT_EQ(t.invoke(1, DISPATCH_METHOD, &p.dp, nullptr, &argerr), DISP_E_OVERFLOW);
        EXPECT_EQ(argerr, 2u);  // position in rgvarg
    }
    {
        Params p({argI2(1), argText(u"one"), argText(u"")});
        EXPECT_EQ(t.invoke(1, DISPATCH_METHOD, &p.dp, nullptr, &argerr), DISP_E_TYPEMISMATCH);
        EXPECT_EQ(argerr, 1u);
    }
    {
        Params p({argI2(1), argI4(2)});
        EXPECT_EQ(t.invoke(1, DISPATCH_METHOD, &p.dp, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
        EXPECT_EQ(t.invoke(3, DISPATCH_METHOD, &p.dp, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
        int32_t named = 0;
        Params q({});
        q.dp.rgdispidNamedArgs = &named;
        q.dp.cNamedArgs = 1;
        EXPECT_EQ(t.invoke(3, DISPATCH_METHOD, &q.dp, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
    }
    {
        // A VARIANT reference parameter takes VT_BYREF|VT_VARIANT only.
        int32_t n = 0;
        VARIANT li;
        VariantInit(&li);
        li.vt = VT_BYREF | VT_I4;
        li.plVal = &n;
        for (VARIANT v : {argI4(1), li}) {
            Params p({v});
            EXPECT_EQ(t.invoke(2, DISPATCH_METHOD, &p.dp, nullptr, &argerr), DISP_E_TYPEMISMATCH);
        }
    }
    EXPECT_EQ(t.invoke(77, DISPATCH_METHOD, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(t.invoke(3, DISPATCH_PROPERTYPUT, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);

    VARIANT result;
    VariantInit(&result);
    result.vt = VT_I4;
    result.lVal = 5;
    EXPECT_EQ(t.invoke(4, DISPATCH_METHOD, nullptr, &result, nullptr), E_NOTIMPL);
    EXPECT_EQ(result.lVal, 5);  // untouched
    EXPECT_EQ(t.invoke(5, DISPATCH_METHOD, nullptr, &result, nullptr), E_FAIL);
    EXPECT_EQ(t.invoke(3, DISPATCH_METHOD | DISPATCH_PROPERTYGET, nullptr, &result, nullptr), S_OK);
    EXPECT_EQ(result.vt, VT_EMPTY);
}

TEST(DispatchTable, NamesAreCaseInsensitive) {
    Seen seen;
    const DispatchTable t = makeTable(seen);
    char16_t name[] = u"fILL";
    char16_t unknown[] = u"Fil";
    char16_t* names[] = {name, unknown};
    int32_t ids[2] = {0, 0};
    EXPECT_EQ(t.getIDsOfNames(names, 1, ids), S_OK);
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(t.getIDsOfNames(names + 1, 1, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], DISPID_UNKNOWN);
    EXPECT_EQ(t.getIDsOfNames(names, 2, ids), DISP_E_UNKNOWNNAME);  // no named arguments
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
}

namespace {

const GUID kTestClsid = {0x1b2c3d4e, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};

class ClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = kxtest::testFolder("client");
        ::setenv("KX_REGISTRY", (dir / "registry.reg").c_str(), 1);
    }
    void registerClass(const std::string& library) {
        Registry reg;
        reg.setValue("Test.Control.1\\CLSID", "", guidToString(kTestClsid));
        reg.setValue("CLSID\\" + guidToString(kTestClsid) + "\\InprocServer32", "", library);
        ASSERT_TRUE(reg.save());
    }
    fs::path dir;
};

}  // namespace

TEST_F(ClientTest, CreatesByProgIdAndCallsByIdentifier) {
    registerClass(kxcommon::inBuild(KXAUTO_TEST_CONTROL));
    DispatchClient c;
    ASSERT_EQ(createInstance("TEST.CONTROL.1", c), S_OK);
    ASSERT_TRUE(c);

    HRESULT hr = E_FAIL;
    EXPECT_EQ(c.callInt(1, {argI2(-3), argI4(100000)}, &hr), 99997);  // order kept across the reversal
    EXPECT_EQ(hr, S_OK);

    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(c.call(2, {argText(u"h\u00e9llo"), byref(out)}), S_OK);
    EXPECT_EQ(out.vt, VT_BSTR);
    EXPECT_EQ(bstrText(out.bstrVal), u"h\u00e9llo");
    VariantClear(&out);

    EXPECT_EQ(c.call(1, {argI2(1)}), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(c.callInt(9, {}, &hr), 0);
    EXPECT_EQ(hr, DISP_E_MEMBERNOTFOUND);

    DispatchClient second;
    ASSERT_EQ(createInstance(kTestClsid, second), S_OK);  // by CLSID, library already loaded
    DispatchClient copy = second;
    EXPECT_EQ(copy.get(), second.get());
    EXPECT_NE(second.get(), c.get());

    auto lib = ControlLibrary::open(kxcommon::inBuild(KXAUTO_TEST_CONTROL));
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->canUnloadNow(), S_FALSE);  // instances alive
}

TEST_F(ClientTest, ReportsUnregisteredAndUnavailableClasses) {
    DispatchClient c;
    EXPECT_EQ(createInstance(kTestClsid, c), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(createInstance("Test.Control.1", c), REGDB_E_CLASSNOTREG);

    registerClass((dir / "missing.so").string());
    EXPECT_EQ(createInstance("Test.Control.1", c), CLASS_E_CLASSNOTAVAILABLE);

    // A library that loads but does not serve the class.
    registerClass(kxcommon::inBuild(KXAUTO_TEST_CONTROL));
    Registry reg;
    ASSERT_TRUE(reg.load());
    const GUID other = {0x1b2c3d4e, 0x0001, 0x0002, {0, 0, 0, 0, 0, 0, 0, 0}};
    reg.setValue("CLSID\\" + guidToString(other) + "\\InprocServer32", "", kxcommon::inBuild(KXAUTO_TEST_CONTROL));
    ASSERT_TRUE(reg.save());
    EXPECT_EQ(createInstance(other, c), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_FALSE(c);

    std::string error;
    EXPECT_EQ(ControlLibrary::open((dir / "missing.so").string(), &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(DispatchClient().call(1), E_POINTER);
}

// A library path that is not absolute is not taken from the registry: it
// would be loaded relative to the current folder (or from the library search
// path). The class counts as not registered and nothing is loaded.
TEST_F(ClientTest, RelativeLibraryPathCountsAsNotRegistered) {
    const fs::path copy = dir / "sec" / "evil" / "control.so";
    fs::create_directories(copy.parent_path());
    fs::copy_file(kxcommon::inBuild(KXAUTO_TEST_CONTROL), copy);
    const fs::path cwd = fs::current_path();
    fs::current_path(dir);
    struct Back {
        fs::path to;
        ~Back() { fs::current_path(to); }
    } back{cwd};

    for (const char* path : {"sec/evil/control.so", "./sec/evil/control.so", "control.so", ""}) {
        SCOPED_TRACE(path);
        registerClass(path);
        Registry reg;
        ASSERT_TRUE(reg.load());
        EXPECT_FALSE(inprocServerPath(reg, kTestClsid).has_value());
        DispatchClient c;
        EXPECT_EQ(createInstance("Test.Control.1", c), REGDB_E_CLASSNOTREG);
        EXPECT_EQ(createInstance(kTestClsid, c), REGDB_E_CLASSNOTREG);
        EXPECT_FALSE(c);
    }
    EXPECT_EQ(::dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);

    // The same library by its absolute path is created.
    registerClass(copy.string());
    DispatchClient c;
    EXPECT_EQ(createInstance(kTestClsid, c), S_OK);
    EXPECT_TRUE(c);
}
