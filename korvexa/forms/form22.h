// Form22 "4 Gauge Options" and Form23 "8 Gauge Options": the slot choosers
// the Page menu's Add, Configure and Delete Item open on a gauge page. One
// button per slot of the page; a click carries out the pending request for
// that slot, Cancel withdraws it.
#pragma once

#include <QDialog>

#include "platform/runtime/forms.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace korvexa {

// What a chooser is opened for.
enum class GaugeRequest { Add, Configure, Delete };

class GaugeChooser : public QDialog, public kx::Form {
    Q_OBJECT
public:
    QLabel* Label1;           // the prompt
    QGroupBox* Frame1;
    QPushButton* Command1[8]; // slot buttons by position (4 used in the 4-gauge chooser)
    QPushButton* cmdCancel;

    int layout() const { return layout_; }
    // The gauge page the chooser was opened on.
    int page = 0;

    void Command1_Click(int Index);
    void cmdCancel_Click();

protected:
    explicit GaugeChooser(int layout);
    void reject() override;

private:
    int layout_;
};

class Form22 : public GaugeChooser {
    Q_OBJECT
public:
    Form22();
};

class Form23 : public GaugeChooser {
    Q_OBJECT
public:
    Form23();
};

Form22& theForm22();
Form23& theForm23();

// Opens the chooser of the gauge page on show for a request: the layout
// Form9.num_gauges names picks the chooser (4: Form22, otherwise Form23);
// the request replaces any one still pending; both choosers get the prompt;
// each slot button shows "Empty" or the slot's name label and, for configure
// and delete, is enabled only for a slot that holds an item. While a
// recording holds the page, no slot button takes an add or a delete. Shown
// modeless.
void openGaugeChooser(GaugeRequest request);

// A chooser on show takes up whether a recording holds the pages now: the
// log recorder calls it as the hold begins and ends.
void holdGaugeChoosers();

}  // namespace korvexa
