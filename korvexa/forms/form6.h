// Form6: the hidden form holding the two common dialogs: CommonDialog1 for the
// file dialogs, CommonDialog2 for help and the main window's printer dialog.
#pragma once

#include <QDialog>

#include "platform/controls/commondialog.h"
#include "platform/runtime/forms.h"

namespace korvexa {

class Form6 : public QDialog, public kx::Form {
    Q_OBJECT
public:
    Form6() { setObjectName(QStringLiteral("Form6")); }
    kx::CommonDialog CommonDialog1;
    kx::CommonDialog CommonDialog2;
};

Form6& theForm6();

// The Save dialog of Save Config File and Create Log File, on CommonDialog1:
// no name preset, `filter` with its second entry (the program's own files)
// chosen, flags 42 (asks before replacing a file), and a name typed without
// an extension given `ext`, the extension that entry lists. The chosen path
// is left in FileName ("" on Cancel); raises what the dialog raises.
void showSaveWithExtension(const QString& filter, const QString& ext);

}  // namespace korvexa
