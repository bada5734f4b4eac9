// What every test of a process starts from, whatever ran before it: hooks that
// the test main (test_main.cpp) runs before and after each test.
#pragma once

#include <functional>

namespace kxtest {

// Registers `before` and `after` to run around every test (`after` once the
// fixture is torn down). Construct it as a static object of the support
// library, so that it is in place before the first test.
struct EachTest {
    EachTest(std::function<void()> before, std::function<void()> after);
};

}  // namespace kxtest
