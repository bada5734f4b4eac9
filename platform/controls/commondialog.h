// The common dialog: file open and save, printer choice and help display,
// each routed through ui() so tests can script the answer. Its properties
// persist from one use to the next, as the program relies on.
#pragma once

#include <QString>
#include <QVariant>

namespace kx {

// Dispatch identifiers the program sets by number.
enum : int {
    DISPID_CDL_HelpFile = 19,
    DISPID_CDL_HelpCommand = 20,
    DISPID_CDL_HelpContext = 24,
    DISPID_CDL_MaxFileSize = 27,
};

// HelpCommand values.
enum : int {
    cdlHelpContext = 1,
    cdlHelpQuit = 2,
    cdlHelpIndex = 3,
};

class CommonDialog {
public:
    // File dialogs.
    QString FileName;    // in: preset; out: the chosen full path
    QString FileTitle;   // out: the chosen file name without its folder
    QString Filter;      // VB form "Text (*.txt)|*.txt|..."
    int FilterIndex = 1;
    int Flags = 0;
    QString DialogTitle;
    QString InitDir;
    // Extension (without the dot) a file name chosen in the Save dialog gets
    // when it has none and is no folder; empty: the name stays as typed.
    QString DefaultExt;
    // Maximum file-name length (27), set to 260 at start-up.
    int MaxFileSize = 260;
    // When True, Cancel raises error 32755 (cdlCancel) from Show*.
    bool CancelError = false;

    // Printer.
    int Orientation = 1;  // 1 portrait, 2 landscape

    // Help.
    QString HelpFile;
    int HelpContext = 0;
    int HelpCommand = 0;

    // Shows the Open / Save dialog. On OK: FileName, FileTitle and
    // FilterIndex take the choice (a saved name without an extension with
    // DefaultExt added). On Cancel: nothing changes, and with
    // CancelError error 32755 is raised. A chosen path longer than
    // MaxFileSize is refused with error 20476 ("Buffer too small").
    void ShowOpen();
    void ShowSave();
    // The same with CancelError on for this call only (Cancel raises 32755);
    // the setting is put back as it was, whatever the outcome.
    void ShowOpenCancelRaises();
    void ShowSaveCancelRaises();
    // Printer dialog with Orientation preselected; Cancel as above.
    // Returns true on OK (callers may ignore it).
    bool ShowPrinter();
    // Shows HelpFile at HelpContext (HelpCommand 1) through ui().showHelp.
    void ShowHelp();

    // Property access by dispatch identifier (19, 20, 24, 27); others
    // throw 438 ("Object doesn't support this property or method").
    void setProperty(int dispid, const QVariant& value);
    QVariant property(int dispid) const;

private:
    void showFile(bool save);
};

// Sets a dialog's DefaultExt for as long as it lives, so that a Save dialog
// gives a name typed without an extension the one its filter lists; the
// extension is cleared again however the dialog ends.
class DefaultExtension {
public:
    DefaultExtension(CommonDialog& d, const QString& ext) : d_(d) { d_.DefaultExt = ext; }
    ~DefaultExtension() { d_.DefaultExt.clear(); }
    DefaultExtension(const DefaultExtension&) = delete;
    DefaultExtension& operator=(const DefaultExtension&) = delete;

private:
    CommonDialog& d_;
};

}  // namespace kx
