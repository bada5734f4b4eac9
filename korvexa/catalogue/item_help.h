// Item help: one parameter's help text from the item help database main.kxh
// (table [Korvexa Help]: PID, the ParameterCode in decimal; [Scan Tool
// Definition], the text), shown in the help window Form13. The lookup runs
// through the data control Data2 of the hidden form Form19, read-only, with
// the code bound as a value.
#pragma once

#include <QDialog>
#include <QString>

#include "platform/controls/datacontrol.h"
#include "platform/runtime/forms.h"

class QPlainTextEdit;
class QPushButton;

namespace korvexa {

// The help window: one instance serves every lookup; a lookup while it is
// open replaces its caption and text. OK unloads it.
class Form13 : public QDialog, public kx::Form {
    Q_OBJECT
public:
    Form13();
    QPlainTextEdit* Text1;
    QPushButton* Command1;  // OK

    void Command1_Click();
    void Text1_MouseMove();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
};

// Hidden form holding the help database's data control.
class Form19 : public QDialog, public kx::Form {
    Q_OBJECT
public:
    Form19() { setObjectName(QStringLiteral("Form19")); }
    kx::DataControl Data2;
};

Form13& theForm13();
Form19& theForm19();

// The path of main.kxh in the program folder.
QString itemHelpDatabasePath();

// Looks the code up and shows the result in Form13 under the caption: the
// first record's text, or "Help Not Yet Available" when there is none. A
// database that cannot be opened or read, or a record without text, gives
// the message "Help file not installed" ("No help file found") instead.
void showitemhelp(const QString& code, const QString& caption);

}  // namespace korvexa
