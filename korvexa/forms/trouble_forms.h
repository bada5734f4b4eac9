// The small forms of the Trouble Codes page: the clear confirmation form2,
// the Trouble Codes Configure dialog form3, the freeze frame view Form14,
// the wait box Form15 and the hidden form Form18 with the title database's
// data control Data1.
#pragma once

#include <QDialog>

#include "platform/controls/datacontrol.h"
#include "platform/controls/flexgrid.h"
#include "platform/runtime/forms.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace korvexa {

// "Clear DTC's and MIL": Yes clears the codes and the MIL and reads them
// again; No (also Escape) closes; Help is hidden under No.
class form2 : public QDialog, public kx::Form {
    Q_OBJECT
public:
    form2();
    QLabel* Label1;
    QPushButton* yesclear;
    QPushButton* noclear;
    QPushButton* helpclear;

    void yesclear_Click();
    void noclear_Click();
    void helpclear_Click();

protected:
    void reject() override;
};

// "Trouble Codes Configure": an interval that nothing reads.
class form3 : public QDialog, public kx::Form {
    Q_OBJECT
public:
    form3();
    QLabel* Label1;
    QComboBox* Combo1;
    QPushButton* Command1;  // OK
    QPushButton* Command2;  // Cancel
    QPushButton* Command3;  // Help

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

protected:
    void reject() override;
};

// "Freeze Frame Data": one parameter per row; OK hides it, so it keeps its
// contents between views.
class Form14 : public QDialog, public kx::Form {
    Q_OBJECT
public:
    Form14();
    QLabel* Label1;
    QLabel* Label2;              // the code line of the clicked row
    kx::MSHFlexGrid* MSHFlexGrid1;
    QPushButton* Command1;       // OK

    void Command1_Click();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;
};

// The wait box: its opener sets the caption, Label3 and Label4.
class Form15 : public QDialog, public kx::Form {
    Q_OBJECT
public:
    Form15();
    QLabel* Label3;
    QLabel* Label4;
};

// Hidden form holding the data control of the title database.
class Form18 : public QDialog, public kx::Form {
    Q_OBJECT
public:
    Form18();
    kx::DataControl Data1;
};

form2& theform2();
form3& theform3();
Form14& theForm14();
Form15& theForm15();
Form18& theForm18();

}  // namespace korvexa
