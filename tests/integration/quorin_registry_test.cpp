// quorin.so registered by quorin-regsvr into a registry file of the test's
// own, then created through that registry by this process as a plain client
// (no Qt application) and called by name and identifier.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/quorin_ids.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/registry.h"
#include "tests/support/test_folder.h"
#include "common/build_paths.h"

namespace {

namespace fs = std::filesystem;

int regsvrOn(const std::string& arguments) {
    const std::string command = kxcommon::inBuild(QUORIN_REGSVR_PATH) + " " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int regsvr(const std::string& options) {
    return regsvrOn(options + " '" + kxcommon::inBuild(QUORIN_MODULE_PATH) + "'");
}

TEST(QuorinRegistryIntegration, RegisterCreateCallUnregister) {
    const std::string dir = kxtest::testFolder("registry");
    const std::string registry = dir + "/registry.reg";
    setenv("KX_REGISTRY", registry.c_str(), 1);

    ASSERT_EQ(regsvr(""), 0);
    {
        kxauto::Registry reg(registry);
        ASSERT_TRUE(reg.load());
        EXPECT_EQ(kxauto::inprocServerPath(reg, quorin_ids::CLSID_Quorin).value_or(""),
                  fs::canonical(kxcommon::inBuild(QUORIN_MODULE_PATH)).string());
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
}

// The exit status tells a registration that failed from one that worked.
TEST(QuorinRegistryIntegration, RegsvrReportsFailures) {
    const std::string dir = kxtest::testFolder("registry");
    // A registry whose folder cannot be made: its parent is a file.
    const std::string blocker = dir + "/afile";
    ASSERT_EQ(std::system(("echo x > '" + blocker + "'").c_str()), 0);
    setenv("KX_REGISTRY", (blocker + "/registry.reg").c_str(), 1);

    EXPECT_EQ(regsvr(""), 5);
    EXPECT_EQ(regsvr("-u"), 5);
    EXPECT_EQ(regsvrOn(""), 1);
    EXPECT_EQ(regsvrOn("-x '" + kxcommon::inBuild(QUORIN_MODULE_PATH) + "'"), 1);
    EXPECT_EQ(regsvrOn("'" + dir + "/missing.so'"), 3);
    EXPECT_EQ(regsvrOn(std::string("'") + kxcommon::inBuild(KXAUTO_LIBRARY_PATH) + "'"), 4);  // no register export
    EXPECT_FALSE(fs::exists(blocker + "/registry.reg"));
}

// The registry's name leads to a pipe, a device or a file that is no
// registry: quorin-regsvr neither waits on the pipe nor reads the device, and
// its one line names the registry and says why; nothing there is touched.
TEST(QuorinRegistryIntegration, RegsvrNamesTheRegistryItCannotUse) {
    const std::string dir = kxtest::testFolder("registry");
    const std::string pipe = dir + "/pipe.reg";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string notes = dir + "/notes.reg";
    ASSERT_EQ(std::system(("printf 'my notes\\n' > '" + notes + "'").c_str()), 0);
    const struct {
        std::string registry;
        std::string reason;
    } cases[] = {
        {pipe, " is a named pipe, not a file"},
        {"/dev/zero", " is a device, not a file"},
        {notes, " is no registry file (its first line is not REGEDIT4)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.registry);
        setenv("KX_REGISTRY", c.registry.c_str(), 1);
        for (const char* option : {"", "-u "}) {
            SCOPED_TRACE(option);
            const std::string command =
                kxcommon::inBuild(QUORIN_REGSVR_PATH) + " " + option + "'" + kxcommon::inBuild(QUORIN_MODULE_PATH) + "' 2>&1";
            FILE* out = popen(command.c_str(), "r");
            ASSERT_NE(out, nullptr);
            std::string text;
            char buffer[512];
            while (fgets(buffer, sizeof buffer, out)) text += buffer;
            const int status = pclose(out);
            EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 5) << text;
            EXPECT_NE(text.find("failed with 0x80040200: the registry " + c.registry + c.reason + "\n"),
                      std::string::npos)
                << text;
        }
    }
    EXPECT_TRUE(fs::is_fifo(pipe));
    std::ifstream in(notes);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "my notes");
    unsetenv("KX_REGISTRY");
}

}  // namespace
