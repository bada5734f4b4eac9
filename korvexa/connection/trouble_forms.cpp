/*
 * Builds the small dialogs around the trouble codes: the clear confirmation, the check interval,
 * the freeze frame grid and a two-line message without buttons, plus a bare form that only gets
 * its object name. The constructors lay out the controls and connect the buttons; a click passes
 * through kx::guard into a handler. On form2 and form3 Escape is turned into a click on the
 * declining button, so both ways out share one handler, while Form14 ignores the key. The
 * accessors at the end are how the forms are reached by type.
 */
#include "korvexa/forms/trouble_forms.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "korvexa/connection/neighbours.h"
#include "platform/runtime/form_design.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

// The dialogs' buttons leave Enter to the default button, whichever has the focus.
constexpr kx::FocusEnter kEnterToDefault = kx::FocusEnter::LeftToDefault;

}  // namespace

// ---- form2 ----------------------------------------------------------------------

form2::form2() {
    kx::makeFixedDialog(this, "form2", QStringLiteral("Clear DTC's and MIL"), 4800, 1800);
    Label1 = kx::makeLabel(this, "Label1", QStringLiteral("Are you sure you want to clear DTC's and MIL?"), 120, 240,
                           4560, 300);
    Label1->setAlignment(Qt::AlignCenter);
    yesclear = kx::makeButton(this, "yesclear", QStringLiteral("Yes"), 840, 900, 1200, 400, kEnterToDefault);
    // Help lies under No and is hidden.
    helpclear = kx::makeButton(this, "helpclear", QStringLiteral("Help"), 2760, 900, 1200, 400, kEnterToDefault);
    helpclear->setVisible(false);
    // No has the same rectangle as Help and is created after it. Qt stacks later siblings on top,
    // so No would still cover Help if Help were shown.
    noclear = kx::makeButton(this, "noclear", QStringLiteral("No"), 2760, 900, 1200, 400, kEnterToDefault);
    yesclear->setDefault(true);
    // Qt does not support exceptions leaving a slot, so each button's handler is called inside
    // kx::guard.
    connect(yesclear, &QPushButton::clicked, this, [this] { kx::guard([this] { yesclear_Click(); }); });
    connect(noclear, &QPushButton::clicked, this, [this] { kx::guard([this] { noclear_Click(); }); });
    connect(helpclear, &QPushButton::clicked, this, [this] { kx::guard([this] { helpclear_Click(); }); });
}

// QDialog calls reject() for Escape and also when the window is closed. The base version is not
// called, so the dialog goes away only through No's handler; with No disabled or hidden, the
// request is ignored.
void form2::reject() {
    // Escape answers No.
    if (kx::Enabled(noclear) && kx::Visible(noclear)) noclear->click();
}

void form2::noclear_Click() {
    kx::HandlerScope scope(this);
    // In these forms the tag's first number is the form's and the second tells the handlers apart,
    // so "2 - 2 - " is form2's No. Keep the pairs distinct, or two handlers can no longer be told
    // apart by their tag.
    kx::trap(QStringLiteral("2 - 2 - "), [] { kx::unloadForm<form2>(); }, kx::ErrorText::NumberOnly);
}

void form2::helpclear_Click() {
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("2 - 1 - "), [] { neighbourForms().showHelpText(); }, kx::ErrorText::NumberOnly);
}

// ---- form3 ----------------------------------------------------------------------

form3::form3() {
    kx::makeFixedDialog(this, "form3", QStringLiteral("Trouble Codes Configure"), 4200, 2100);
    Label1 = kx::makeLabel(this, "Label1", QStringLiteral("Check for DTC's every:"), 240, 240, 2000, 255);
    Combo1 = kx::makeControl<QComboBox>(this, QStringLiteral("Combo1"), 2280, 200, 1600, 315);
    Combo1->setEditable(true);
    // setEditText works only on an editable combo box, so it has to follow setEditable(true). The
    // list gets no entries here; the text stands alone.
    Combo1->setEditText(QStringLiteral("20 seconds"));
    Command1 = kx::makeButton(this, "Command1", QStringLiteral("OK"), 240, 1200, 1100, 400, kEnterToDefault);
    Command2 = kx::makeButton(this, "Command2", QStringLiteral("Cancel"), 1500, 1200, 1100, 400, kEnterToDefault);
    Command3 = kx::makeButton(this, "Command3", QStringLiteral("Help"), 2760, 1200, 1100, 400, kEnterToDefault);
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, [this] { kx::guard([this] { Command1_Click(); }); });
    connect(Command2, &QPushButton::clicked, this, [this] { kx::guard([this] { Command2_Click(); }); });
    connect(Command3, &QPushButton::clicked, this, [this] { kx::guard([this] { Command3_Click(); }); });
}

// As in form2, the base reject() is left out, so closing goes through Cancel's handler and does
// nothing while Cancel is disabled.
void form3::reject() {
    // Escape answers Cancel.
    if (kx::Enabled(Command2)) Command2->click();
}

void form3::Command1_Click() {
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("3 - 1 - "), [] { kx::unloadForm<form3>(); }, kx::ErrorText::NumberOnly);
}

void form3::Command2_Click() {
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("3 - 2 - "), [] { kx::unloadForm<form3>(); }, kx::ErrorText::NumberOnly);
}

void form3::Command3_Click() {
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("3 - 3 - "), [] { neighbourForms().showHelpText(); }, kx::ErrorText::NumberOnly);
}

// ---- Form14 ---------------------------------------------------------------------

Form14::Form14() {
    // The window flags are given in full so that the title bar has a close button. That button
    // leads to reject(), which unloads the form.
    kx::makeFixedDialog(
        this, QStringLiteral("Form14"), QStringLiteral("Freeze Frame Data"), 7200, 6600,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    Label1 = kx::makeLabel(this, "Label1", QStringLiteral("DTC that caused last Freeze Frame:"), 240, 180, 6720, 255);
    Label2 = kx::makeLabel(this, "Label2", QString(), 240, 480, 6720, 255);
    // Room for every record a view can bring (up to 100).
    MSHFlexGrid1 = new kx::MSHFlexGrid(this, 101, 2);
    MSHFlexGrid1->setObjectName(QStringLiteral("MSHFlexGrid1"));
    // Twips are 1440 to the inch: 6720 by 4920 comes to 448 by 328 pixels at 96 dots per inch, 15
    // twips to a pixel. That is far too low for 101 rows, hence the scroll bar.
    kx::setTwipsGeometry(MSHFlexGrid1, 240, 840, 6720, 4920);
    // A view may bring more records than the grid shows at once.
    MSHFlexGrid1->setScrollBars(kx::flexScrollBarVertical);
    Command1 = kx::makeButton(this, "Command1", QStringLiteral("OK"), 3000, 5940, 1200, 400, kEnterToDefault);
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, [this] { kx::guard([this] { Command1_Click(); }); });
}

// OK only hides the form, whereas closing it from the title bar unloads it.
void Form14::Command1_Click() { Hide(); }

// QDialog would turn Escape into reject(), which unloads this form, so the key is accepted here
// and goes no further. Other keys must still reach QDialog, which lets Enter press the default OK
// button.
void Form14::keyPressEvent(QKeyEvent* e) {
    // The form has no Cancel button: Escape does nothing.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void Form14::reject() {
    // Closed from its title bar: the form unloads.
    kx::guard([] { kx::unloadForm<Form14>(); });
}

// ---- Form15 ---------------------------------------------------------------------

Form15::Form15() {
    // As high as its two lines need: centred on the screen, it stays clear
    // of the Status tab's connect button below the screen's middle.
    kx::makeFixedDialog(this, QStringLiteral("Form15"), QString(), 5400, 1500);
    // Both labels start empty and the form has no button, so its text has to be set from outside.
    Label3 = kx::makeLabel(this, "Label3", QString(), 240, 360, 4920, 300);
    Label3->setAlignment(Qt::AlignCenter);
    Label4 = kx::makeLabel(this, "Label4", QString(), 240, 840, 4920, 300);
    Label4->setAlignment(Qt::AlignCenter);
}

// ---- Form18 ---------------------------------------------------------------------

Form18::Form18() { setObjectName(QStringLiteral("Form18")); }

// Ask for a form through its accessor each time instead of keeping the reference: the unloadForm
// calls above may end the instance behind it.
form2& theform2() { return kx::formInstance<form2>(); }
form3& theform3() { return kx::formInstance<form3>(); }
Form14& theForm14() { return kx::formInstance<Form14>(); }
Form15& theForm15() { return kx::formInstance<Form15>(); }
Form18& theForm18() { return kx::formInstance<Form18>(); }

}  // namespace korvexa
