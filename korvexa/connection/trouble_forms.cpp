#include "korvexa/forms/trouble_forms.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "korvexa/connection/neighbours.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

QLabel* label(QWidget* parent, const char* name, const QString& text, double l, double t, double w, double h) {
    auto* lbl = new QLabel(text, parent);
    lbl->setObjectName(QLatin1String(name));
    kx::setTwipsGeometry(lbl, l, t, w, h);
    return lbl;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, double l, double t, double w,
                    double h) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    kx::setTwipsGeometry(b, l, t, w, h);
    b->setAutoDefault(false);
    return b;
}

// A fixed-size dialog without a window close box.
void fixedDialog(QDialog* d, const char* name, const QString& caption, double w, double h) {
    d->setObjectName(QLatin1String(name));
    d->setWindowTitle(caption);
    d->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    kx::setTwipsGeometry(d, 0, 0, w, h);
    d->setFixedSize(d->size());
    kx::centreOnScreen(d);
}

}  // namespace

// ---- form2 ----------------------------------------------------------------------

form2::form2() {
    fixedDialog(this, "form2", QStringLiteral("Clear DTC's and MIL"), 4800, 1800);
    Label1 = label(this, "Label1", QStringLiteral("Are you sure you want to clear DTC's and MIL?"), 120, 240,
                   4560, 300);
    Label1->setAlignment(Qt::AlignCenter);
    yesclear = button(this, "yesclear", QStringLiteral("Yes"), 840, 900, 1200, 400);
    // Help lies under No and is hidden.
    helpclear = button(this, "helpclear", QStringLiteral("Help"), 2760, 900, 1200, 400);
    helpclear->setVisible(false);
    noclear = button(this, "noclear", QStringLiteral("No"), 2760, 900, 1200, 400);
    yesclear->setDefault(true);
    connect(yesclear, &QPushButton::clicked, this, [this] { kx::guard([this] { yesclear_Click(); }); });
    connect(noclear, &QPushButton::clicked, this, [this] { kx::guard([this] { noclear_Click(); }); });
    connect(helpclear, &QPushButton::clicked, this, [this] { kx::guard([this] { helpclear_Click(); }); });
}

void form2::reject() {
    // Escape answers No.
    if (kx::Enabled(noclear) && kx::Visible(noclear)) noclear->click();
}

void form2::noclear_Click() {
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("2 - 2 - "), [] { kx::unloadForm<form2>(); }, kx::ErrorText::NumberOnly);
}

void form2::helpclear_Click() {
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("2 - 1 - "), [] { neighbourForms().showHelpText(); }, kx::ErrorText::NumberOnly);
}

// ---- form3 ----------------------------------------------------------------------

form3::form3() {
    fixedDialog(this, "form3", QStringLiteral("Trouble Codes Configure"), 4200, 2100);
    Label1 = label(this, "Label1", QStringLiteral("Check for DTC's every:"), 240, 240, 2000, 255);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    Combo1->setEditText(QStringLiteral("20 seconds"));
    kx::setTwipsGeometry(Combo1, 2280, 200, 1600, 315);
    Command1 = button(this, "Command1", QStringLiteral("OK"), 240, 1200, 1100, 400);
    Command2 = button(this, "Command2", QStringLiteral("Cancel"), 1500, 1200, 1100, 400);
    Command3 = button(this, "Command3", QStringLiteral("Help"), 2760, 1200, 1100, 400);
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, [this] { kx::guard([this] { Command1_Click(); }); });
    connect(Command2, &QPushButton::clicked, this, [this] { kx::guard([this] { Command2_Click(); }); });
    connect(Command3, &QPushButton::clicked, this, [this] { kx::guard([this] { Command3_Click(); }); });
}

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
    setObjectName(QStringLiteral("Form14"));
    setWindowTitle(QStringLiteral("Freeze Frame Data"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    kx::setTwipsGeometry(this, 0, 0, 7200, 6600);
    setFixedSize(size());
    kx::centreOnScreen(this);
    Label1 = label(this, "Label1", QStringLiteral("DTC that caused last Freeze Frame:"), 240, 180, 6720, 255);
    Label2 = label(this, "Label2", QString(), 240, 480, 6720, 255);
    // Room for every record a view can bring (up to 100).
    MSHFlexGrid1 = new kx::MSHFlexGrid(this, 101, 2);
    MSHFlexGrid1->setObjectName(QStringLiteral("MSHFlexGrid1"));
    kx::setTwipsGeometry(MSHFlexGrid1, 240, 840, 6720, 4920);
    Command1 = button(this, "Command1", QStringLiteral("OK"), 3000, 5940, 1200, 400);
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, [this] { kx::guard([this] { Command1_Click(); }); });
}

void Form14::Command1_Click() { Hide(); }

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
    setObjectName(QStringLiteral("Form15"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // As high as its two lines need: centred on the screen, it stays clear
    // of the Status tab's connect button below the screen's middle.
    kx::setTwipsGeometry(this, 0, 0, 5400, 1500);
    setFixedSize(size());
    kx::centreOnScreen(this);
    Label3 = label(this, "Label3", QString(), 240, 360, 4920, 300);
    Label3->setAlignment(Qt::AlignCenter);
    Label4 = label(this, "Label4", QString(), 240, 840, 4920, 300);
    Label4->setAlignment(Qt::AlignCenter);
}

// ---- Form18 ---------------------------------------------------------------------

Form18::Form18() { setObjectName(QStringLiteral("Form18")); }

form2& theform2() { return kx::formInstance<form2>(); }
form3& theform3() { return kx::formInstance<form3>(); }
Form14& theForm14() { return kx::formInstance<Form14>(); }
Form15& theForm15() { return kx::formInstance<Form15>(); }
Form18& theForm18() { return kx::formInstance<Form18>(); }

}  // namespace korvexa
