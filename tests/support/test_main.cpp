// The main of every test executable. Besides running the tests it makes each
// test start from the same environment, whatever the caller's shell holds and
// whatever the tests before it set:
// - none of the caller's KX_*, QUORIN_* or KORVEXA_* variables;
// - a fresh empty folder per test: KORVEXA_HOME is its home/, KX_REGISTRY its
//   registry.reg (not yet written), removed after the test;
// - QUORIN_COM1 to QUORIN_COM9 name paths that do not exist, so no test
//   reaches a serial port of the machine unless it points one somewhere;
// - QT_QPA_PLATFORM offscreen unless the caller chose a platform.
// A test sets what it needs on top; the hooks of EachTest run around it.
// A death test's child that runs the test again in a process of its own
// (the "threadsafe" style) gets a fresh folder inside its parent's, so that
// what it leaves goes with the parent's test however the child ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "tests/support/each_test.h"
#include "tests/support/test_folder.h"

extern char** environ;

namespace kxtest {

namespace {

struct Hooks {
    std::vector<std::function<void()>> before;
    std::vector<std::function<void()>> after;
};

Hooks& hooks() {
    static Hooks h;
    return h;
}

// The folder of the test that runs, "" between tests.
std::filesystem::path& currentFolder() {
    static std::filesystem::path folder;
    return folder;
}

// Names the folder of the test that runs to a death test's child.
constexpr const char* kParentFolder = "KXTEST_PARENT_FOLDER";

bool ownedByTheTests(const std::string& name) {
    for (const char* prefix : {"KX_", "QUORIN_", "KORVEXA_"})
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

void clearOwnedVariables() {
    std::vector<std::string> names;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        std::string name = eq ? std::string(*e, size_t(eq - *e)) : std::string(*e);
        if (ownedByTheTests(name)) names.push_back(std::move(name));
    }
    for (const std::string& n : names) ::unsetenv(n.c_str());
}

// A new empty folder made from `pattern` (ending in XXXXXX) becomes the
// test's folder, with the variables that lead into it.
void enterNewFolder(std::filesystem::path pattern) {
    namespace fs = std::filesystem;
    std::string name = pattern.string();
    if (::mkdtemp(name.data())) currentFolder() = name;
    const fs::path dir = currentFolder();
    std::error_code ec;
    fs::create_directory(dir / "home", ec);
    ::setenv("KORVEXA_HOME", (dir / "home").c_str(), 1);
    ::setenv("KX_REGISTRY", (dir / "registry.reg").c_str(), 1);
    for (int n = 1; n <= 9; ++n)
        ::setenv(("QUORIN_COM" + std::to_string(n)).c_str(), (dir / "no-port").c_str(), 1);
    ::setenv(kParentFolder, dir.c_str(), 1);
}

class Isolation : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        clearOwnedVariables();
        enterNewFolder(std::filesystem::temp_directory_path() / "kxtest-XXXXXX");
        for (const auto& h : hooks().before) h();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        for (auto it = hooks().after.rbegin(); it != hooks().after.rend(); ++it) (*it)();
        clearOwnedVariables();
        ::unsetenv(kParentFolder);
        if (!currentFolder().empty()) {
            std::error_code ec;
            std::filesystem::remove_all(currentFolder(), ec);
            currentFolder().clear();
        }
    }
};

}  // namespace

std::filesystem::path testFolder() { return currentFolder(); }

std::filesystem::path testFolder(const std::string& name) {
    if (currentFolder().empty()) return {};
    const std::filesystem::path dir = currentFolder() / name;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    return dir;
}

EachTest::EachTest(std::function<void()> before, std::function<void()> after) {
    if (before) hooks().before.push_back(std::move(before));
    if (after) hooks().after.push_back(std::move(after));
}

}  // namespace kxtest

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    kxtest::clearOwnedVariables();
    // A death test's child sees no test start or end: its folder is made
    // here, and goes with its parent's.
    const char* parent = std::getenv(kxtest::kParentFolder);
    if (!GTEST_FLAG_GET(internal_run_death_test).empty() && parent && *parent)
        kxtest::enterNewFolder(std::filesystem::path(parent) / "death-XXXXXX");
    ::testing::UnitTest::GetInstance()->listeners().Append(new kxtest::Isolation);
    return RUN_ALL_TESTS();
}
