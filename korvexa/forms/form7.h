// Form7: the English/Metric dialog. Its OK switches the units of every item on
// every page at once: every table row, both gauge layouts' slots and every
// graph axis. Shown modeless, hidden (never unloaded) when done, so it keeps
// its choice for the next showing.
#pragma once

#include <QDialog>

#include "platform/runtime/forms.h"

class QLabel;
class QPushButton;
class QRadioButton;

namespace korvexa {

class Form7 : public QDialog, public kx::Form {
    Q_OBJECT
public:
    Form7();

    QLabel* Label1;         // "Select Choice"
    QRadioButton* Option1;  // "English"
    QRadioButton* Option2;  // "Metric"
    QLabel* Label3;         // "WARNING"
    QLabel* Label2;
    QPushButton* Command1;  // OK
    QPushButton* Command2;  // Cancel

    void Command1_Click();
    void Command2_Click();

protected:
    void reject() override;  // Esc: as Cancel
};

Form7& theForm7();

// Every graph axis that holds an item, on every graph page, takes the unit
// text of its item in its units flag, decoded scale-only (no vehicle frame).
void refreshGraphUnitTexts();

}  // namespace korvexa
