/*
 * Passes the dialog properties to the ui() services and stores the user's choice back in them.
 * Open and Save share showFile, which changes the properties only once the choice has passed its
 * checks. Cancelling is silent unless CancelError is on, and the CancelRaises variants switch that
 * on for one call.
 */
#include "platform/controls/commondialog.h"

#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

#include <QFileInfo>

namespace kx {

namespace {
constexpr int kBufferTooSmall = 20476;
constexpr int kNotSupported = 438;
}  // namespace

void CommonDialog::showFile(bool save) {
    FileDialogRequest request;
    request.save = save;
    request.title = DialogTitle;
    request.filter = Filter;
    request.filterIndex = FilterIndex;
    request.fileName = FileName;
    request.initDir = InitDir;
    request.flags = Flags;
    if (save) request.defaultExt = DefaultExt;
    const FileDialogResult result = ui().fileDialog(request);
    // An accepted dialog with an empty name counts as cancelled.
    if (!result.accepted || result.fileName.isEmpty()) {
        if (CancelError) raise(cdlCancel);
        return;
    }
    QString name = result.fileName;
    // As the file dialog itself does: a folder is no file name to complete.
    const QFileInfo chosen(name);
    // With DefaultExt "txt", "report" becomes "report.txt", while "report.old" already has a dot
    // and stays.
    if (save && !DefaultExt.isEmpty() && !chosen.isDir() && !chosen.fileName().contains(QLatin1Char('.')))
        name += QLatin1Char('.') + DefaultExt;
    // Measured after the extension is added: at a limit of 260, a 258 character path plus ".txt"
    // makes 262 and is refused, with FileName still unchanged. A limit of zero or less, possible
    // by direct assignment, turns the check off.
    if (MaxFileSize > 0 && name.size() > MaxFileSize) raise(kBufferTooSmall);
    FileName = name;
    FileTitle = QFileInfo(name).fileName();
    FilterIndex = result.filterIndex;
}

void CommonDialog::ShowOpen() { showFile(false); }
void CommonDialog::ShowSave() { showFile(true); }

bool CommonDialog::ShowPrinter() {
    const bool ok = ui().printerDialog(Orientation);
    if (!ok && CancelError) raise(cdlCancel);
    return ok;
}

void CommonDialog::ShowHelp() { ui().showHelp(HelpFile, HelpContext, HelpCommand); }

void CommonDialog::setProperty(int dispid, const QVariant& value) {
    switch (dispid) {
    case DISPID_CDL_HelpFile: HelpFile = value.toString(); return;
    case DISPID_CDL_HelpCommand: HelpCommand = value.toInt(); return;
    case DISPID_CDL_HelpContext: HelpContext = value.toInt(); return;
    case DISPID_CDL_MaxFileSize: {
        bool ok = false;
        const int v = value.toInt(&ok);
        // Text that is no number and sizes outside 1 to 32767 raise an error, and the old limit
        // stays.
        if (!ok || v < 1 || v > 32767) raiseError(vbErrInvalidPropertyValue);
        MaxFileSize = v;
        return;
    }
    default: raiseError(kNotSupported);
    }
}

QVariant CommonDialog::property(int dispid) const {
    switch (dispid) {
    case DISPID_CDL_HelpFile: return HelpFile;
    case DISPID_CDL_HelpCommand: return HelpCommand;
    case DISPID_CDL_HelpContext: return HelpContext;
    case DISPID_CDL_MaxFileSize: return MaxFileSize;
    default: raiseError(kNotSupported);
    }
}

namespace {
template <class Show>
void withCancelError(bool& setting, Show show) {
    const bool was = setting;
    setting = true;
    try {
        show();
    } catch (...) {
        // The setting must be put back before the rethrow, as a cancel leaves by this path; the
        // bare throw passes on the same exception.
        setting = was;
        throw;
    }
    setting = was;
}
}  // namespace

void CommonDialog::ShowOpenCancelRaises() {
    withCancelError(CancelError, [this] { ShowOpen(); });
}

void CommonDialog::ShowSaveCancelRaises() {
    withCancelError(CancelError, [this] { ShowSave(); });
}

}  // namespace kx
