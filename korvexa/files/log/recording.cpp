// Log recording: Create Log File, Log > Start/Stop, the record and stop
// buttons of the playback bar, and the log header written at a start.
#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include "korvexa/files/config/config_commands.h"
#include "korvexa/files/config/config_format.h"
#include "korvexa/files/config/config_io.h"
#include "korvexa/files/log/log_writer.h"
#include "korvexa/files/log/logging.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form6.h"
#include "korvexa/forms/playback_bar.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/live_state.h"
#include "platform/controls/commondialog.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

void form1::mnuLogFile_Click() {
    kx::HandlerScope scope(this);
    kx::CommonDialog& d = theForm6().CommonDialog1;
    // A cancelled or failed dialog ends the command silently and withdraws a
    // start request waiting for it; it leaves no stop request behind. A file
    // that cannot be written (a device, a pipe or a folder among them) is
    // said, as a header that cannot be written is, with its name and the
    // reason; the log named before stays as it was.
    bool unwritable = false;
    kx::VbError why(0);
    const bool done = kx::trapSilently([&] {
        showSaveWithExtension(QStringLiteral("All Files (*.*)|*.*|LOG Files (*.kxl)|*.kxl"), QStringLiteral("kxl"));
        if (d.FileName.isEmpty()) kx::raise(kx::vbErrFileNotFound);
        const QString path = d.FileName;
        // The log still recording, its stop pending, ends cleanly first.
        finishPendingStop(*this);
        if (!logRecorder().open(path, &why)) {
            unwritable = true;
            throw why;
        }
        LOGfile = path;
        LOGPath = path;
        lbllogname->setText(QFileInfo(path).fileName());
        FileNum = 1;
        savestatefile();
        PlaybackBar(*this).setEnabled(PlaybackBar::Begin, false);
    });
    if (!done) startlogging = false;
    if (unwritable) kx::showStandardError(QStringLiteral("5 - "), why);
}

void form1::mnuStartStop_Click() {
    int16_t KeyCode = 32;
    int16_t Shift = 0;
    Form_KeyDown(KeyCode, Shift);
}

void form1::recordButton_Click() {
    int16_t KeyCode = 32;
    int16_t Shift = 0;
    Form_KeyDown(KeyCode, Shift);
}

void form1::stopButton_Click() {
    kx::HandlerScope scope(this);
    if (!vehicleConnected()) {
        // Playback: the clock switches itself off at its next tick.
        haltflag = true;
        return;
    }
    PlaybackBar(*this).setEnabled(PlaybackBar::Record, true);
    recordButton_Click();
}

bool writeLogHeader(form1& f) {
    LogRecorder& r = logRecorder();
    if (r.hasHeader()) return true;
    FileNum = 1;
    // A log that is not open has no file to write to: error 52, as for a file
    // number not open.
    kx::VbError error(kx::vbErrBadFileNumber);
    if (r.isOpen()) {
        QByteArray bytes;
        if (kx::trapSilently(
                [&] {
                    bytes = configSectionBytes();
                    ConfigVersion = kConfigVersion;
                },
                &error)) {
            if (r.writeHeader(bytes)) return true;
            error = kx::VbError(kx::vbErrPathFileAccess);
        }
    }
    r.close();
    f.LOGfile.clear();
    kx::showStandardError(QStringLiteral("5 - "), error);
    return false;
}

void finishPendingStop(form1& f) {
    if (!(f.LOGGING && f.stoplogging)) return;
    f.LOGGING = false;
    f.stoplogging = false;
    logRecorder().close();
}

}  // namespace korvexa
