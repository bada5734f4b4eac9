// The program for the fuzz targets that go through its own commands, started
// once for the process: offscreen Qt, scripted answers to every dialog (a
// file dialog takes the next path queued), virtual time, a temporary program
// folder, and the real control in-process with kxsim's default car on COM1
// (or another control the target names).
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "korvexa/forms/form17.h"
#include "platform/runtime/ui_services.h"

namespace kxfuzz {

struct Program {
    std::shared_ptr<kx::ScriptedUiServices> ui;
    QString home;  // the program folder ($KORVEXA_HOME)
    // A path in the program folder.
    QString path(const QString& name) const;
    // Writes a file in the program folder; its path.
    QString write(const QString& name, const uint8_t* data, size_t size) const;
    // Forgets the dialog calls and answers of the last input.
    void clearUi() const;
};

// Starts the program on first use (once for the process: a start builds
// every window). The program's control is the one `control` creates, or with
// none the real control on kxsim's default car; the first call decides.
Program& program(const korvexa::QuorinFactory& control = {});

// The VIN of the car on COM1, and a configuration made for it in the program
// folder ("car.kxc").
extern const char* const kCarVin;

}  // namespace kxfuzz
