// Self-registration into a registry file of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/quorin_ids.h"
#include "platform/automation/guid.h"
#include "platform/automation/registry.h"
#include "quorin/shell/registration.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;
using kxauto::Registry;

// Each test registers or unregisters the server against a registry file in a test folder, then
// reads that file with a Registry of its own. usePath sets both path_ and the KX_REGISTRY
// variable, so the server and load() work on the same file. useUnwritablePath switches both to a
// path that cannot be created, and must run before the server is called.
class QuorinRegistration : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = kxtest::testFolder("registration");
        usePath(dir_ + "/registry.reg");
    }

    void usePath(const std::string& path) {
        path_ = path;
        // The last argument replaces an existing value, so a path left by an earlier test does not
        // stay in force.
        setenv("KX_REGISTRY", path_.c_str(), 1);
    }
    Registry load() const {
        Registry reg(path_);
        EXPECT_TRUE(reg.load());
        return reg;
    }
    // A registry path whose folder cannot be created: its parent is a file.
    void useUnwritablePath() {
        // The temporary stream closes at the end of the statement, so the blocking file exists
        // before the path is used.
        std::ofstream(dir_ + "/afile") << "not a folder\n";
        usePath(dir_ + "/afile/registry.reg");
    }

    std::string dir_;
    std::string path_;
};

std::string g(const GUID& guid) { return kxauto::guidToString(guid); }

TEST_F(QuorinRegistration, WritesTheTypeLibraryAndBothClasses) {
    ASSERT_EQ(quorin::shell::registerServer(), S_OK);
    const Registry reg = load();
    const std::string lib = quorin::shell::libraryPath();
    ASSERT_FALSE(lib.empty());
    // The path must be absolute, since a client may load the library from any working directory.
    EXPECT_EQ(lib.front(), '/');

    const std::string ctrl = "CLSID\\" + g(quorin_ids::CLSID_Quorin);
    const std::string page = "CLSID\\" + g(quorin_ids::CLSID_QuorinPropPage);
    const std::string tlb = "TypeLib\\" + g(quorin_ids::LIBID_QUORINLib) + "\\1.0";
    // An empty name stands for a key's default value. The MiscStatus text is decimal: 131473 is
    // the 0x20191 that GetMiscStatus returns.
    const struct {
        std::string key, name, value;
    } expected[] = {
        {tlb, "", "Quorin ActiveX Control module"},
        {tlb + "\\0\\linux", "", lib},
        {"Interface\\" + g(quorin_ids::DIID__DQuorin), "", "_DQuorin"},
        {"Interface\\" + g(quorin_ids::DIID__DQuorin) + "\\TypeLib", "", g(quorin_ids::LIBID_QUORINLib)},
        {"Interface\\" + g(quorin_ids::DIID__DQuorinEvents), "", "_DQuorinEvents"},
        {ctrl, "", "Quorin Control"},
        {ctrl + "\\InprocServer32", "", lib},
        {ctrl + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {ctrl + "\\ProgID", "", "QUORIN.QuorinCtrl.1"},
        {ctrl + "\\MiscStatus\\1", "", "131473"},
        {ctrl + "\\TypeLib", "", g(quorin_ids::LIBID_QUORINLib)},
        {ctrl + "\\Version", "", "1.0"},
        {"QUORIN.QuorinCtrl.1", "", "Quorin Control"},
        {page, "", "Quorin Property Page"},
        {page + "\\InprocServer32", "", lib},
        {page + "\\ProgID", "", "QUORIN.QuorinPropPage.1"},
    };
    // The placeholder makes an absent value fail with a readable text and keeps it apart from an
    // empty one.
    for (const auto& e : expected)
        EXPECT_EQ(reg.value(e.key, e.name).value_or("<missing>"), e.value) << e.key << " " << e.name;
    // Only the key's presence is checked, not a value under it.
    EXPECT_TRUE(reg.hasKey(ctrl + "\\Control"));

    // A client finds the library by programmatic identifier.
    const auto clsid = kxauto::clsidFromProgID(reg, quorin_ids::PROGID_QuorinCtrl);
    ASSERT_TRUE(clsid.has_value());
    EXPECT_EQ(*clsid, quorin_ids::CLSID_Quorin);
    // This completes the client's route: programmatic identifier to class identifier, then to the
    // library path just written.
    EXPECT_EQ(kxauto::inprocServerPath(reg, *clsid).value_or(""), lib);
}

TEST_F(QuorinRegistration, UnregisterRemovesOnlyWhatRegistrationWrote) {
    {
        Registry other(path_);
        // A class that is not ours is saved before registration, to show that both steps keep
        // foreign entries.
        other.setValue("CLSID\\{11111111-2222-3333-4444-555555555555}", "", "Another Control");
        ASSERT_TRUE(other.save());
    }
    ASSERT_EQ(quorin::shell::registerServer(), S_OK);
    ASSERT_EQ(quorin::shell::unregisterServer(), S_OK);
    const Registry reg = load();
    // The keys are the roots of what was written, such as TypeLib without its version, so a root
    // left standing would show.
    for (const std::string& key :
         {"TypeLib\\" + g(quorin_ids::LIBID_QUORINLib), "Interface\\" + g(quorin_ids::DIID__DQuorin),
          "Interface\\" + g(quorin_ids::DIID__DQuorinEvents), "CLSID\\" + g(quorin_ids::CLSID_Quorin),
          "CLSID\\" + g(quorin_ids::CLSID_QuorinPropPage), std::string("QUORIN.QuorinCtrl.1")})
        EXPECT_FALSE(reg.hasKey(key)) << key;
    EXPECT_EQ(reg.value("CLSID\\{11111111-2222-3333-4444-555555555555}").value_or(""),
              "Another Control");
    // Unregistering what is not registered is no failure.
    EXPECT_EQ(quorin::shell::unregisterServer(), S_OK);
}

TEST_F(QuorinRegistration, UnwritableRegistryFailsTheTypeLibraryStepAndRegistersNoClass) {
    useUnwritablePath();
    // The type library code, rather than one for the classes, shows which step failed.
    EXPECT_EQ(quorin::shell::registerServer(), SELFREG_E_TYPELIB);
    EXPECT_EQ(quorin::shell::unregisterServer(), SELFREG_E_TYPELIB);
    // Neither call may leave a registry file behind.
    EXPECT_FALSE(fs::exists(dir_ + "/afile/registry.reg"));
}

}  // namespace
