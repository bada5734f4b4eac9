// Replays a fuzz target's seed corpus as test cases: each file of the target's
// seed folder goes once through the target's entry point. A seed that crashes,
// hangs or trips a sanitizer fails its own test case.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "common/build_paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::string> seedFiles() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(kxcommon::inBuild(KX_SEED_DIR)))
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A test name from a file name: letters and digits kept, anything else '_'.
std::string caseName(const ::testing::TestParamInfo<std::string>& info) {
    std::string n = info.param;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

class Seed : public ::testing::TestWithParam<std::string> {};

TEST_P(Seed, RunsThroughTheTarget) {
    std::ifstream in(kxcommon::inBuild(KX_SEED_DIR) + "/" + GetParam(), std::ios::binary);
    ASSERT_TRUE(in);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(KX_FUZZ_TARGET, Seed, ::testing::ValuesIn(seedFiles()), caseName);

}  // namespace
