// quorin-regsvr [-u] LIBRARY
//
// Loads a control library and calls its register (or, with -u, unregister)
// export. Exit status: 0 success, 1 bad usage, 3 the library cannot be
// loaded, 4 the export is missing, 5 the export reported a failure (with the
// registry's name and the reason when the registry was what failed).
#include <climits>
#include <cinttypes>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include <dlfcn.h>

#include "platform/automation/dispatch.h"
#include "platform/automation/registry.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: quorin-regsvr [-u] LIBRARY\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    const char* library = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-u") == 0 && !unregister && !library)
            unregister = true;
        else if (argv[i][0] == '-' || library)
            return usage();
        else
            library = argv[i];
    }
    if (!library) return usage();

    // A library named in the current folder is meant, not one on the search path.
    char resolved[PATH_MAX];
    if (realpath(library, resolved)) library = resolved;

    std::string error;
    auto lib = kxauto::ControlLibrary::open(library, &error);
    if (!lib) {
        std::fprintf(stderr, "Cannot load %s: %s\n", library, error.c_str());
        return 3;
    }

    const char* exportName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    // The library stays loaded by lib; look the export up to report a missing one plainly.
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    const bool hasExport = handle && dlsym(handle, exportName);
    if (handle) dlclose(handle);
    if (!hasExport) {
        std::fprintf(stderr, "%s was not found in %s\n", exportName, library);
        return 4;
    }

    const HRESULT hr = unregister ? lib->unregisterServer() : lib->registerServer();
    if (FAILED(hr)) {
        // A control that keeps its registration in the class registry leaves
        // the reason a registry could not be read or written.
        const std::string& why = kxauto::lastRegistryFailure();
        std::fprintf(stderr, "%s in %s failed with 0x%08" PRIX32 "%s%s\n", exportName, library,
                     static_cast<uint32_t>(hr), why.empty() ? "" : ": ", why.c_str());
        return 5;
    }
    std::printf("%s in %s succeeded.\n", exportName, library);
    return 0;
}
