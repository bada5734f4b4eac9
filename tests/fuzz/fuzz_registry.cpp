// The class registry's reader and writer: any text reads (or is refused)
// without harm; a registry that read writes a text that reads back to the same
// keys and values and is written again byte for byte. The text is read in
// memory as load() reads the file's: the file around it holds nothing the
// input decides.
#include <string>

#include "platform/automation/registry.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kxauto::Registry reg("/fuzz/registry.reg");
    if (!reg.read(std::string(reinterpret_cast<const char*>(data), size))) {
        KX_FUZZ_CHECK(!reg.failure().empty());
        return 0;
    }
    // Lookups the control's clients make.
    if (auto clsid = kxauto::clsidFromProgID(reg, "QUORIN.QuorinCtrl.1")) kxauto::inprocServerPath(reg, *clsid);

    // Written, read back and written again: the same keys and values, the
    // same bytes.
    const std::string once = reg.text();
    kxauto::Registry back("/fuzz/registry.reg");
    KX_FUZZ_CHECK(back.read(once));
    KX_FUZZ_CHECK(back.unreadLines() == 0);
    KX_FUZZ_CHECK(back.keys() == reg.keys());
    for (const std::string& key : reg.keys()) {
        KX_FUZZ_CHECK(back.hasKey(key));
        KX_FUZZ_CHECK(back.value(key) == reg.value(key));
    }
    KX_FUZZ_CHECK(back.text() == once);
    return 0;
}
