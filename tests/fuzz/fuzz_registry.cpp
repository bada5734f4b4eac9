// The class registry file: any file loads (or is refused) without harm; a
// registry that loaded saves, loads back the same keys and values, and saves
// the same bytes again.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/automation/registry.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// A folder of its own for the process, removed at its end.
struct Folder {
    Folder() {
        char pattern[] = "/tmp/kxfuzz-registry-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        path = pattern;
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string path;
};

const std::string& folder() {
    static const Folder dir;
    return dir.path;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = folder() + "/input.reg";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    kxauto::Registry reg(input);
    if (!reg.load()) return 0;
    // Lookups the control's clients make.
    if (auto clsid = kxauto::clsidFromProgID(reg, "QUORIN.QuorinCtrl.1")) kxauto::inprocServerPath(reg, *clsid);

    // Saved over the input, loaded back and saved again: the same keys, the
    // same bytes.
    KX_FUZZ_CHECK(reg.save());
    const std::string once = contents(input);
    kxauto::Registry back(input);
    KX_FUZZ_CHECK(back.load());
    KX_FUZZ_CHECK(back.keys() == reg.keys());
    for (const std::string& key : reg.keys()) KX_FUZZ_CHECK(back.hasKey(key));
    KX_FUZZ_CHECK(back.save());
    KX_FUZZ_CHECK(contents(input) == once);
    return 0;
}
