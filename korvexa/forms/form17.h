// Form17: the hidden form that holds the communication control Quorin1 for the
// whole run. Every call into the control goes through Quorin1's dispatch
// interface by identifier.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>

#include "platform/automation/dispatch.h"
#include "platform/runtime/control_wait.h"
#include "platform/runtime/forms.h"

namespace korvexa {

class Form17 : public QDialog, public kx::Form {
    Q_OBJECT
public:
    Form17();
    void Form_Load() override;

    kxauto::DispatchClient Quorin1;
    HRESULT createResult = S_OK;  // outcome of creating the control
    // Why the control could not be created, naming the file: the registry
    // that cannot be read or holds no entry for it, or its library.
    QString createFailure;
    // While the control keeps the program waiting for the car: the hourglass,
    // and the windows kept on screen.
    std::unique_ptr<kx::ControlWaitCue> waitCue;
};

Form17& theForm17();

// Where Quorin1 comes from: by default an instance of the registered control
// (by its CLSID through the class registry); tests install a factory that hands
// out a fake. The factory answers the client and the creation result.
using QuorinFactory = std::function<HRESULT(kxauto::DispatchClient& out)>;
void setQuorinFactory(QuorinFactory factory);  // empty = the registry

// The control held by Form17 (loading Form17 on first use).
const kxauto::DispatchClient& Quorin1();

// Loads Form17; when the control cannot be created, says so in a message box
// that names the file and the reason (the registry that cannot be read or
// holds no entry for the control, or its library) and tells how to make it
// work (what to do about a registry that cannot be read; the registration
// command), and returns false.
bool ensureQuorin();

}  // namespace korvexa
