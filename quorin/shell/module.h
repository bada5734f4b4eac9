// The module object CQuorinApp: the two class factories and the count of live
// objects and server locks that the unload query answers from. The functions
// below are what the library's exports forward to.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/automation/oleauto.h"

namespace quorin::shell {

class CQuorinApp {
public:
    static CQuorinApp& instance();

    void objectCreated() { ++objects_; }
    void objectDestroyed() { --objects_; }
    void lock() { ++locks_; }
    void unlock() { --locks_; }
    bool inUse() const { return objects_.load() > 0 || locks_.load() > 0; }

private:
    CQuorinApp() = default;
    std::atomic<int32_t> objects_{0};
    std::atomic<int32_t> locks_{0};
};

// DllGetClassObject: the class factory of the control or of its property page.
HRESULT getClassObject(const GUID* clsid, const GUID* iid, void** out);
// DllCanUnloadNow: S_OK when no object and no lock is alive, else S_FALSE.
HRESULT canUnloadNow();

// Every process-wide state of the services back to its value at load, as if
// the library had been unloaded and loaded again: the port closed, the link
// on the POSIX ports and the real clock, the vehicle state, the records and
// counters, the category words, the trouble-code lists and the pending poll.
// Objects and server locks are left alone. For hosts that run many sessions
// in one process and need each to start as a fresh load (tests, fuzzing).
void resetModuleState();

}  // namespace quorin::shell
