// The sign of a control's wait. While a control called in process has been
// waiting for a device for a while (platform/automation/call_wait.h), the
// mouse pointer is the hourglass and the program's windows keep their image on
// screen; when the call returns the pointer is put back.
//
// Nothing else runs meanwhile: no input, timer, posted call or window-system
// event is handled inside the control's call, so no handler of the program
// starts there (the program's handlers are not re-entrant). The windows are
// kept on screen by painting what is due to be repainted and putting each
// window's last image back, which mends an exposed window without reading the
// window system's events. A window shown for the first time just before the
// wait, never yet exposed, is painted once the wait is over.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/automation/call_wait.h"

namespace kx {

class ControlWaitCue final : public kxauto::CallWaitListener {
public:
    // Installs itself as the process's listener (until destroyed).
    ControlWaitCue();
    ~ControlWaitCue();
    ControlWaitCue(const ControlWaitCue&) = delete;
    ControlWaitCue& operator=(const ControlWaitCue&) = delete;

    void callWaiting(uint64_t waitedMs) override;
    void callWaitOver() override;

    // True while the sign is up.
    bool showing() const { return showing_; }

    // While set, `action` runs once in each call that has waited `afterMs`,
    // before the windows are painted, so that what it changes shows during
    // the wait. Like the listener, it must neither call the control nor
    // start a command of the program. An empty action clears it.
    void setWaitAction(uint64_t afterMs, std::function<void()> action);

private:
    void putPointerBack();

    kxauto::CallWaitListener* replaced_ = nullptr;
    uint64_t actionAfterMs_ = 0;
    std::function<void()> action_;
    bool actionDone_ = false;  // in the call now waiting
    bool showing_ = false;
    bool pointerSet_ = false;
    int previousPointer_ = 0;
};

// Repaints what is due and puts every shown window's image back on screen,
// handling no event but the pending repaints.
void keepWindowsPainted();

}  // namespace kx
