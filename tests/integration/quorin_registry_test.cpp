// quorin.so registered by quorin-regsvr into a registry file of the test's
// own, then created through that registry by this process as a plain client
// (no Qt application) and called by name and identifier.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/quorin_ids.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/registry.h"

namespace {

namespace fs = std::filesystem;

int regsvrOn(const std::string& arguments) {
    const std::string command = std::string(QUORIN_REGSVR_PATH) + " " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int regsvr(const std::string& options) {
    return regsvrOn(options + " '" + QUORIN_MODULE_PATH + "'");
}

TEST(QuorinRegistryIntegration, RegisterCreateCallUnregister) {
    char tmpl[] = "/tmp/quorin-integration-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string registry = dir + "/registry.reg";
    setenv("KX_REGISTRY", registry.c_str(), 1);

    ASSERT_EQ(regsvr(""), 0);
    {
        kxauto::Registry reg(registry);
        ASSERT_TRUE(reg.load());
        EXPECT_EQ(kxauto::inprocServerPath(reg, quorin_ids::CLSID_Quorin).value_or(""),
                  fs::canonical(QUORIN_MODULE_PATH).string());
    }

    kxauto::DispatchClient quorin;
    ASSERT_EQ(kxauto::createInstance(quorin_ids::CLSID_Quorin, quorin), S_OK);
    ASSERT_TRUE(quorin);

    std::u16string name = u"SelectedCom";
    char16_t* names[] = {name.data()};
    int32_t id = 0;
    EXPECT_EQ(quorin.get()->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, quorin_ids::DISPID_SelectedCom);
    EXPECT_EQ(quorin.call(99), DISP_E_MEMBERNOTFOUND);
    HRESULT hr = E_FAIL;
    EXPECT_EQ(quorin.callInt(quorin_ids::DISPID_InitOCX, {}, &hr), 1);
    EXPECT_EQ(hr, S_OK);
    // Without a Qt application the About box shows nothing.
    EXPECT_EQ(quorin.call(quorin_ids::DISPID_AboutBox), S_OK);

    // A second instance, by programmatic identifier.
    kxauto::DispatchClient second;
    ASSERT_EQ(kxauto::createInstance(std::string(quorin_ids::PROGID_QuorinCtrl), second), S_OK);
    EXPECT_NE(second.get(), quorin.get());

    ASSERT_EQ(regsvr("-u"), 0);
    kxauto::DispatchClient none;
    EXPECT_EQ(kxauto::createInstance(quorin_ids::CLSID_Quorin, none), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(none);

    fs::remove_all(dir);
}

// The exit status tells a registration that failed from one that worked.
TEST(QuorinRegistryIntegration, RegsvrReportsFailures) {
    char tmpl[] = "/tmp/quorin-integration-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    // A registry whose folder cannot be made: its parent is a file.
    const std::string blocker = dir + "/afile";
    ASSERT_EQ(std::system(("echo x > '" + blocker + "'").c_str()), 0);
    setenv("KX_REGISTRY", (blocker + "/registry.reg").c_str(), 1);

    EXPECT_EQ(regsvr(""), 5);
    EXPECT_EQ(regsvr("-u"), 5);
    EXPECT_EQ(regsvrOn(""), 1);
    EXPECT_EQ(regsvrOn("-x '" + std::string(QUORIN_MODULE_PATH) + "'"), 1);
    EXPECT_EQ(regsvrOn("'" + dir + "/missing.so'"), 3);
    EXPECT_EQ(regsvrOn(std::string("'") + KXAUTO_LIBRARY_PATH + "'"), 4);  // no register export
    EXPECT_FALSE(fs::exists(blocker + "/registry.reg"));

    fs::remove_all(dir);
}

}  // namespace
