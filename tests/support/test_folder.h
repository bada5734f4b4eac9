// The folder of the test that runs: the test main makes it empty before each
// test and removes it with all it holds after the test, however the test ends
// (a failed assertion included). KORVEXA_HOME is its home/ and KX_REGISTRY its
// registry.reg. A test's scratch files and folders go inside it.
#pragma once

#include <filesystem>
#include <string>

namespace kxtest {

// The folder of the test that runs.
std::filesystem::path testFolder();

// A new empty folder `name` inside it (emptied when it is there already);
// empty outside a test.
std::filesystem::path testFolder(const std::string& name);

}  // namespace kxtest
