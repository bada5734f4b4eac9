// form4: the Configure Item dialog. It edits one item's units, update speed,
// gauge kind (gauge slots) and upper and lower alarm limits with their sound
// files. There is one dialog for the run, shown modeless; it keeps its
// controls between openings.
//
// The item is captured when an opener prepares the dialog (openItem): every
// handler and OK act on that item, whatever page, row or slot is selected
// meanwhile. A gauge slot's settings go to the slot and to its twin in the
// other layout (4-gauge slot 4p+q and 8-gauge slot 8p+q, q 0-3).
#pragma once

#include <QDialog>

#include <optional>

#include "korvexa/model/page_model.h"
#include "platform/runtime/forms.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace korvexa {

class form4 : public QDialog, public kx::Form {
    Q_OBJECT
public:
    form4();

    QGroupBox* Frame3;  // "Gauge Type"
    QRadioButton* analog;
    QRadioButton* digital;
    QGroupBox* Frame1;  // "Units Displayed"
    QRadioButton* english;
    QRadioButton* metric;
    QGroupBox* Frame2;  // "Update Speed"
    QRadioButton* fast;
    QRadioButton* medium;
    QRadioButton* slow;
    QGroupBox* Frame4;  // "Alarm Levels"
    QLabel* Label1;     // "Enable"
    QCheckBox* Check1;  // upper alarm
    QLabel* Label2;     // "Upper:"
    QLineEdit* Text1;   // upper limit
    QLabel* Label4;     // "Sound:"
    QLineEdit* Text3;   // upper sound (file name)
    QCheckBox* Check2;  // lower alarm
    QLabel* Label3;     // "Lower:"
    QLineEdit* Text2;   // lower limit
    QLabel* Label5;     // "Sound:"
    QLineEdit* Text4;   // lower sound (file name)
    QPushButton* Command1[2];  // Browse: 0 upper (in Frame4), 1 lower (on the dialog)
    QPushButton* ConfigOK;
    QPushButton* ConfigCancel;
    QPushButton* ConfigHelp;

    // The 4-gauge slot (0-19) and 8-gauge slot (0-39) last named for the dialog.
    double ndx1 = 0;
    double ndx2 = 0;

    // The item being configured; none until an opener names one.
    const std::optional<ItemRef>& target() const { return target_; }
    // Captures the item and presets the dialog from the item's own settings:
    // units, update speed, gauge kind and analog kind (gauge slots), limits,
    // sounds and the alarm boxes (ticked when their limit is not empty).
    // Activate selects the item's update speed again.
    void openItem(const ItemRef& item);
    // Puts an item's limits and sound files into the alarm fields.
    void showAlarmTexts(const ItemRef& item);

    // ---- events --------------------------------------------------------------
    void Form_Activate();
    void analog_MouseDown(int Button);
    void Check1_Click();
    void Check2_Click();
    void Command1_Click(int Index);  // Browse
    void english_MouseDown();
    void english_GotFocus();
    void metric_GotFocus();
    void ConfigCancel_Click();
    void ConfigHelp_Click();
    void ConfigOK_Click();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void reject() override;

private:
    void setUnits(double units);
    void showSpeed();
    std::optional<ItemRef> target_;
};

form4& theform4();

// Prepares and shows the dialog for a slot of the gauge page on show, in the
// layout Form9.num_gauges names ("M3 - 18 - " on a run-time error).
void configuregauge(double& slot);

// form1's start-up state of the dialog.
void form4StartupState();

}  // namespace korvexa
