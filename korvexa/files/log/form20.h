// Form20: the question before the switch from realtime to playback. Yes closes
// the link, keeps the realtime set-up in the scratch configuration and opens
// the log its opener named; No leaves the live data running.
#pragma once

#include <QDialog>
#include <QString>

#include "platform/runtime/forms.h"

class QLabel;
class QPushButton;

namespace korvexa {

class Form20 : public QDialog, public kx::Form {
    Q_OBJECT
public:
    Form20();

    QLabel* Label1;
    QPushButton* Command1;  // Yes
    QPushButton* Command2;  // No

    void Command1_Click();
    void Command2_Click();

    // The log that Yes opens, and its name for the playback bar; set by the
    // opener before it shows the question.
    QString logPath;
    QString logTitle;

protected:
    void reject() override;  // answered only by Yes or No
};

Form20& theForm20();

}  // namespace korvexa
