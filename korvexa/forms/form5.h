// Form5: the Graph Configure dialog. Per axis: Enable, Select Item, the item's
// name, Auto or a fixed Min and Max, English or Metric; below them OK,
// Default and Help, and the invisible Cancel that Esc clicks. One dialog for
// the run, shown modally and kept between uses.
//
// The dialog edits the graph page it was last filled for (fillFrom). Enable
// and Auto are staged: the boxes change the dialog only, and OK applies them
// to that page's model; Cancel and Esc drop them (the dialog is filled again
// from the model) and, connected, let the graph loop that the Setup button
// stopped carry on. OK checks the rows first and, when a check fails, shows
// its message and stays open with nothing applied. Default and the
// English/Metric options write the model at once. The model is the source:
// the graph is built from it, never from the dialog's boxes.
#pragma once

#include <QDialog>

#include <optional>

#include "platform/runtime/forms.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QShowEvent;

namespace korvexa {

class Form5 : public QDialog, public kx::Form {
    Q_OBJECT
public:
    Form5();

    QGroupBox* Frame1;       // "Graph Options"
    QCheckBox* Check1[4];    // Enable
    QPushButton* Command5[4];  // "Select Item"
    QLineEdit* Text9[4];     // the axis's item (locked)
    QCheckBox* Check2[4];    // Auto
    QLineEdit* Text1[8];     // Min 2a, Max 2a + 1
    QGroupBox* Frame2;       // units of axis 0 (Frame3 axis 1, Frame4 axis 2, Frame5 axis 3)
    QGroupBox* Frame3;
    QGroupBox* Frame4;
    QGroupBox* Frame5;
    QRadioButton* English[4];
    QRadioButton* Metric[4];
    QPushButton* OK;
    QPushButton* Default;
    QPushButton* Help;
    QPushButton* Cancel;     // invisible; Esc

    double tndx = 0;  // axis whose Select Item was clicked last
    double gndx = 0;  // graph page whose Setup button opened the dialog
    double cndx = 0;  // never assigned

    // ---- events --------------------------------------------------------------
    void Check1_Click(int a);
    void Check2_Click(int a);
    void Command5_Click(int a);
    void English_Click(int a);
    void Metric_Click(int a);
    void Default_Click();
    void Help_Click();
    void Cancel_Click();
    // The dialog's OK. Called by other windows while the dialog is not shown,
    // it rebuilds the graph page on show from its model (the dialog filled
    // from that page first) and marks no change of the configuration; with a
    // vehicle connected it then runs the graph loop and returns when the loop
    // ends.
    void OK_Click();

    // Fills the rows from graph page p (0-4) and makes it the page the
    // dialog edits. A limit of -9999 shows as an empty box; Auto is ticked
    // when the Max box is empty.
    void fillFrom(int p);
    // The page the dialog edits.
    int page() const { return page_; }
    QGroupBox* unitsFrame(int a) const;
    // Puts axis a of the page the dialog edits in the units of the flag (1.0
    // English, 0.0 metric): the flag, and when the axis holds an item its
    // unit text in those units, both or neither.
    void units(int a, double flag);

    // The checks of OK: limits, then enabled axes without an item. False
    // after showing the first failure's message.
    bool rowsAcceptable();

    void reject() override;  // Esc: Cancel

protected:
    void afterModal() override;
    // A recording holds its page: shown while one runs, the dialog switches
    // no axis on or off and gives none another item (Enable and Select Item
    // greyed); scaling, limits and units stay open.
    void showEvent(QShowEvent* e) override;

private:
    void apply();
    void rebuild(int p);
    int page_ = 0;
    bool filling_ = false;
    bool untickedByUser_[4] = {};
    bool rebuildPending_ = false;
};

Form5& theForm5();

// A limit box's text as a stored limit: a whole number -32768 to 32767 with
// blanks around allowed; none for anything else (empty included).
std::optional<int> limitValue(const QString& text);

}  // namespace korvexa
