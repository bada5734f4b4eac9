// Quorin's process-wide state back to its value at load before and after every
// test of an executable that links the control's code: the link, the vehicle
// state, the records and counters, the category words, the trouble-code lists
// and the pending poll. After the test it also drops the port layer and clock
// a test installed, which may belong to an object the test has destroyed.
#include "quorin/shell/module.h"
#include "tests/support/each_test.h"

// kx_test links this file into executables that link quorin_core by asking
// the linker for this symbol; nothing else refers to it.
extern "C" const int kxtest_quorin_reset = 1;

namespace {
const kxtest::EachTest quorinReset(quorin::shell::resetModuleState, quorin::shell::resetModuleState);
}  // namespace
