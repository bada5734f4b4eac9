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

private:
    void putPointerBack();

    kxauto::CallWaitListener* replaced_ = nullptr;
    bool showing_ = false;
    bool pointerSet_ = false;
    int previousPointer_ = 0;
};

// Repaints what is due and puts every shown window's image back on screen,
// handling no event but the pending repaints.
void keepWindowsPainted();

}  // namespace kx
