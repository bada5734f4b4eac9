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

}  // namespace korvexa
