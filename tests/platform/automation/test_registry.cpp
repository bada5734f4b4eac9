#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/automation/guid.h"
#include "platform/automation/registry.h"
#include "tests/support/file_permissions.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;
using kxauto::Registry;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { dir = kxtest::testFolder("registry"); }

    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    size_t entries() const { return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }

    fs::path dir;
};

const GUID kClsid = {0x67c7a0cb, 0x6cb4, 0x447a, {0xaa, 0xe3, 0xd7, 0x94, 0x71, 0x8f, 0x1f, 0xb1}};

}  // namespace

TEST_F(RegistryTest, RoundTripFormatAndLookups) {
    const fs::path file = dir / "sub" / "registry.reg";  // the folder is created on save
    Registry reg(file.string());
    EXPECT_TRUE(reg.load());  // a missing file is an empty registry
    EXPECT_TRUE(reg.keys().empty());
    reg.setValue("QUORIN.QuorinCtrl.1\\CLSID", "", "{67C7A0CB-6CB4-447A-AAE3-D794718F1FB1}");
    reg.setValue("CLSID\\{67C7A0CB-6CB4-447A-AAE3-D794718F1FB1}\\InprocServer32", "", "/opt/q\\lib \"x\".so");
    reg.setValue("CLSID\\{67C7A0CB-6CB4-447A-AAE3-D794718F1FB1}\\InprocServer32", "ThreadingModel", "Apartment");
    reg.createKey("CLSID\\{67C7A0CB-6CB4-447A-AAE3-D794718F1FB1}\\Control");
    reg.setValue("Odd", "Line", "one\ntwo");
    ASSERT_TRUE(reg.save());

    EXPECT_EQ(read(file),
              "REGEDIT4\n\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{67C7A0CB-6CB4-447A-AAE3-D794718F1FB1}\\Control]\n\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{67C7A0CB-6CB4-447A-AAE3-D794718F1FB1}\\InprocServer32]\n"
              "@=\"/opt/q\\\\lib \\\"x\\\".so\"\n"
              "\"ThreadingModel\"=\"Apartment\"\n\n"
              "[HKEY_CLASSES_ROOT\\Odd]\n"
              "\"Line\"=\"one\\ntwo\"\n\n"
              "[HKEY_CLASSES_ROOT\\QUORIN.QuorinCtrl.1\\CLSID]\n"
              "@=\"{67C7A0CB-6CB4-447A-AAE3-D794718F1FB1}\"\n\n");

    Registry back(file.string());
    ASSERT_TRUE(back.load());
    EXPECT_EQ(back.keys(), reg.keys());
    EXPECT_EQ(back.value("clsid\\{67c7a0cb-6cb4-447a-aae3-d794718f1fb1}\\INPROCSERVER32"), "/opt/q\\lib \"x\".so");
    EXPECT_EQ(back.value("CLSID\\{67C7A0CB-6CB4-447A-AAE3-D794718F1FB1}\\InprocServer32", "threadingmodel"),
              "Apartment");
    EXPECT_EQ(back.value("Odd", "Line"), "one\ntwo");
    EXPECT_FALSE(back.value("Odd", "Missing").has_value());
    EXPECT_TRUE(back.hasKey("CLSID"));  // above a stored key
    EXPECT_TRUE(back.hasKey("clsid\\{67C7A0CB-6CB4-447A-AAE3-D794718F1FB1}\\control"));
    EXPECT_FALSE(back.hasKey("CLS"));
    EXPECT_EQ(kxauto::clsidFromProgID(back, "quorin.quorinctrl.1"), kClsid);
    EXPECT_EQ(kxauto::inprocServerPath(back, kClsid), "/opt/q\\lib \"x\".so");
    EXPECT_FALSE(kxauto::clsidFromProgID(back, "Nobody.Home").has_value());

    back.removeTree("CLSID\\{67C7A0CB-6CB4-447A-AAE3-D794718F1FB1}");
    EXPECT_FALSE(back.hasKey("CLSID"));
    EXPECT_TRUE(back.hasKey("QUORIN.QuorinCtrl.1"));
    EXPECT_FALSE(kxauto::inprocServerPath(back, kClsid).has_value());
}

TEST_F(RegistryTest, LoadRefusesForeignFilesAndKeepsWhatItHad) {
    const fs::path file = dir / "r.reg";
    std::ofstream(file) << "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CLASSES_ROOT\\A]\r\n@=\"x\"\r\n";
    Registry reg(file.string());
    reg.setValue("Kept", "", "1");
    EXPECT_FALSE(reg.load());
    EXPECT_EQ(reg.value("Kept"), "1");

    // Windows line ends, other hives, deletions and non-string values are passed over.
    std::ofstream(file) << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\X]\r\n@=\"no\"\r\n"
                           "[HKEY_CLASSES_ROOT\\A]\r\n@=\"x\"\r\n\"N\"=dword:00000001\r\n"
                           "[-HKEY_CLASSES_ROOT\\B]\r\n";
    ASSERT_TRUE(reg.load());
    EXPECT_EQ(reg.keys(), std::vector<std::string>{"A"});
    EXPECT_EQ(reg.value("A"), "x");
    EXPECT_FALSE(reg.value("A", "N").has_value());
}

// Text read in memory reads as the same text in the file does, and the text
// written is what a save puts in the file.
TEST_F(RegistryTest, TextReadInMemoryAsFromTheFile) {
    const std::string texts[] = {
        "",
        "\xEF\xBB\xBFREGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\A]\r\n@=\"x\"\r\n\"N\"=\"y\"\r\n",
        "; made by hand\nREGEDIT4\n[HKEY_CLASSES_ROOT\\A\n[HKEY_CLASSES_ROOT\\B]\nnoise\n\"V\" \"w\"\n@=\"b\"\n",
        "REGEDIT5\n[HKEY_CLASSES_ROOT\\A]\n",
    };
    const fs::path file = dir / "r.reg";
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::ofstream(file, std::ios::binary) << text;
        Registry fromFile(file.string());
        Registry inMemory(file.string());
        fromFile.setValue("Kept", "", "1");
        inMemory.setValue("Kept", "", "1");
        const bool loaded = fromFile.load();
        EXPECT_EQ(inMemory.read(text), loaded);
        EXPECT_EQ(inMemory.failure(), fromFile.failure());
        EXPECT_EQ(inMemory.unreadLines(), fromFile.unreadLines());
        EXPECT_EQ(inMemory.firstUnreadLine(), fromFile.firstUnreadLine());
        EXPECT_EQ(inMemory.text(), fromFile.text());
        ASSERT_TRUE(inMemory.save());
        EXPECT_EQ(read(file), inMemory.text());
    }
}

// The registry's name may lead anywhere: only a regular file of at most a
// registry's size is read, a pipe without waiting on it, a device without
// reading it. Each refusal keeps what the registry held and says which file
// and why, to the caller and to whoever sees only the outcome.
TEST_F(RegistryTest, LoadReadsOnlyARegularFileAndSaysWhyItRefuses) {
    const fs::path pipe = dir / "pipe.reg";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path folder = dir / "folder.reg";
    fs::create_directory(folder);
    const fs::path huge = dir / "huge.reg";
    {
        std::ofstream(huge) << "REGEDIT4\n";
    }
    fs::resize_file(huge, uint64_t(Registry::kMaxSize) + 1);  // sparse
    const fs::path foreign = dir / "notes.reg";
    std::ofstream(foreign) << "\x7f" "ELF binary junk\n";
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {pipe.string(), " is a named pipe, not a file"},
        {"/dev/zero", " is a device, not a file"},
        {folder.string(), " is a folder"},
        {huge.string(), " is larger than a registry can be"},
        {foreign.string(), " is no registry file (its first line is not REGEDIT4)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Registry reg(c.path);
        reg.setValue("Kept", "", "1");
        EXPECT_FALSE(reg.load());
        EXPECT_EQ(reg.value("Kept"), "1");
        EXPECT_EQ(reg.failure(), "the registry " + c.path + c.reason);
        EXPECT_EQ(kxauto::lastRegistryFailure(), reg.failure());
    }
    // A missing file is an empty registry, and a load that works says nothing.
    Registry none((dir / "none.reg").string());
    EXPECT_TRUE(none.load());
    EXPECT_EQ(none.failure(), "");
    EXPECT_EQ(kxauto::lastRegistryFailure(), "");
}

// A save goes to a regular file or a new one: through a link it writes the
// file the link names and leaves the link; a pipe, a device or a folder in
// its place is never replaced, and the failure says why.
TEST_F(RegistryTest, SaveWritesThroughALinkAndNeverReplacesWhatIsNoFile) {
    const fs::path target = dir / "real.reg";
    const fs::path link = dir / "link.reg";
    fs::create_symlink(target, link);
    Registry reg(link.string());
    reg.setValue("A", "", "b");
    ASSERT_TRUE(reg.save());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read(target).rfind("REGEDIT4", 0), 0u);

    const fs::path pipe = dir / "pipe.reg";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path device = dir / "null.reg";
    fs::create_symlink("/dev/null", device);
    const struct {
        fs::path path;
        std::string reason;
    } cases[] = {{pipe, " is a named pipe, not a file"}, {device, " is a device, not a file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        Registry other(c.path.string());
        other.setValue("A", "", "b");
        EXPECT_FALSE(other.save());
        EXPECT_EQ(other.failure(), "the registry " + c.path.string() + c.reason);
        EXPECT_EQ(kxauto::lastRegistryFailure(), other.failure());
    }
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_symlink(device));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(entries(), 4u);  // no temporary file left behind
}

TEST_F(RegistryTest, FailedWriteLeavesTheOldFileIntact) {
    const fs::path file = dir / "registry.reg";
    Registry reg(file.string());
    reg.setValue("Old", "", "value");
    ASSERT_TRUE(reg.save());
    const std::string before = read(file);

    // A file size limit makes the write of a larger registry fail half way.
    for (int i = 0; i < 200; ++i) reg.setValue("Key" + std::to_string(i), "Name", std::string(40, 'v'));
    const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = reg.save();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(read(file), before);
    EXPECT_EQ(entries(), 1u);  // no temporary file left behind
}

TEST_F(RegistryTest, UnwritableFolderFailsSave) {
    // A regular file where the folder should be: neither root nor anyone can create it.
    std::ofstream(dir / "blocker") << "x";
    Registry reg((dir / "blocker" / "kxauto" / "registry.reg").string());
    reg.setValue("A", "", "b");
    EXPECT_FALSE(reg.save());
    EXPECT_TRUE(reg.load());  // and reading there is an empty registry, not an error

    {  // a folder this user may not write to (root held to the permission bits too)
        const kxtest::PermissionBitsHold permissions;
        fs::create_directory(dir / "ro");
        fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
        Registry ro((dir / "ro" / "registry.reg").string());
        ro.setValue("A", "", "b");
        EXPECT_FALSE(ro.save());
        fs::permissions(dir / "ro", fs::perms::owner_all);
    }
}

// Puts an environment variable back as it was (set or not) when it goes.
class KeepVariable {
public:
    explicit KeepVariable(const char* name) : name_(name) {
        if (const char* v = ::getenv(name)) value_ = v;
    }
    ~KeepVariable() {
        if (value_) ::setenv(name_, value_->c_str(), 1);
        else ::unsetenv(name_);
    }
    KeepVariable(const KeepVariable&) = delete;
    KeepVariable& operator=(const KeepVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> value_;
};

TEST(RegistryPath, Default) {
    const KeepVariable home("HOME"), dataHome("XDG_DATA_HOME");
    ::setenv("KX_REGISTRY", "/tmp/explicit.reg", 1);
    EXPECT_EQ(Registry::defaultPath(), "/tmp/explicit.reg");
    ::unsetenv("KX_REGISTRY");
    ::setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(Registry::defaultPath(), "/data/kxauto/registry.reg");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(Registry::defaultPath(), "/home/u/.local/share/kxauto/registry.reg");
}
