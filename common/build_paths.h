// A file of the build tree, found from the running program. Every program,
// test and library of a build is written to the build's bin folder, so each
// file a test needs is named by its path relative to that folder (CMake
// works it out). An absolute path compiled in would differ from clone to
// clone of the sources, and the compiler cache could not reuse in a fresh
// clone what another compiled.
#pragma once

#include <unistd.h>

#include <string>

namespace kxcommon {

// The folder of the running program, "." when it cannot be told.
inline std::string executableFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    const std::string p(path, size_t(n));
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : p.substr(0, slash);
}

// `relative`, a path from the build's bin folder, from the running program's.
inline std::string inBuild(const std::string& relative) { return executableFolder() + "/" + relative; }

}  // namespace kxcommon
