// Form9: the gauge item list dialog. What the page switches need of it so far:
// the layout of the gauge page being worked on and the slot an item is chosen
// for. The dialog itself comes with the gauge pages.
#pragma once

#include <QDialog>

#include "platform/runtime/forms.h"

namespace korvexa {

class Form9 : public QDialog, public kx::Form {
    Q_OBJECT
public:
    Form9() { setObjectName(QStringLiteral("Form9")); }

    // The gauge page's layout as its gauge-count box shows it (4 or 8); 0
    // while the Configure Item dialog edits a table row.
    double num_gauges = 0;
    // The slot the item list chooses for: a four-gauge slot (0-19) when
    // num_gauges is 4, else an eight-gauge slot (0-39).
    double ndx3 = 0;
    // The slot the Configure Item dialog's gauge preset was last given.
    double ndx = 0;
};

Form9& theForm9();

}  // namespace korvexa
