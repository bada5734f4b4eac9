// The program as the benchmarks run it: offscreen with the scripted UI
// services, a fixed DPI, screen and system font, its waits in virtual time,
// and the real control in process on test ports that no scan tool answers,
// in a virtual time of their own. Its program folder is a temporary one.
// Made once, at the start of main; the main window is loaded as the program
// starts.
#pragma once

#include <QApplication>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "korvexa/forms/form1.h"
#include "platform/runtime/ui_services.h"
#include "platform/serial/clock.h"

namespace kxbench {

class BenchProgram {
public:
    BenchProgram(int& argc, char** argv);
    BenchProgram(const BenchProgram&) = delete;
    BenchProgram& operator=(const BenchProgram&) = delete;

    korvexa::form1& mainWindow();
    // The services that answer the program's dialogs.
    kx::ScriptedUiServices& ui() { return *ui_; }
    // The program folder.
    QString home() const { return home_.path(); }

private:
    // Set before the application is made.
    struct Offscreen {
        Offscreen();
    } offscreen_;
    QApplication app_;
    QTemporaryDir home_;
    std::shared_ptr<kx::ScriptedUiServices> ui_;
    double now_ = 36000;  // virtual seconds since midnight
    kxserial::VirtualClock clock_;
};

}  // namespace kxbench
