// A property of a fuzz target that must hold: when it does not, the input is a
// finding (the process aborts, so libFuzzer keeps the input and the seed
// replay's test case fails).
#pragma once

#include <cstdio>
#include <cstdlib>

#define KX_FUZZ_CHECK(cond)                                                                 \
    do {                                                                                    \
        if (!(cond)) {                                                                      \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);  \
            std::abort();                                                                   \
        }                                                                                   \
    } while (0)
