// Form5: the Graph Configure dialog. What the main tab switch needs of it so
// far: its OK, which rebuilds the graph of the graph page on show and runs the
// graph loop. The dialog itself comes with the graph pages.
#pragma once

#include <QDialog>

#include "platform/runtime/forms.h"

namespace korvexa {

class Form5 : public QDialog, public kx::Form {
    Q_OBJECT
public:
    Form5() { setObjectName(QStringLiteral("Form5")); }

    void OK_Click();
};

Form5& theForm5();

}  // namespace korvexa
