/*
 * Builds and runs the frameless dialog that serves both as start-up splash and as About box. The
 * constructor creates the controls and starts the timer; Form_Load then decides whether the form
 * shows itself and looks for the scan tool. Two flags held outside the class, skipsplash and
 * aboutmode, turn that start-up path off. The timer and the OK button both end in the same unload,
 * and the About command stops the timer so that its box stays up.
 */
#include "korvexa/forms/frmsplash.h"
#include "korvexa/forms/pictures.h"
#include "korvexa/model/connection_state.h"

#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include "korvexa/connection/findscantool.h"
#include "korvexa/forms/form1.h"
#include "korvexa/model/shell_state.h"
#include "platform/runtime/form_design.h"
#include "platform/runtime/timing.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

// In milliseconds, so 5000 is five seconds. The constructor reads it once; a later change does not
// reach a form that already exists.
int frmSplash::timerInterval = 5000;

namespace {

QFont makeFont(const QString& family, double points, bool bold, bool underline = false) {
    QFont f(family);
    // The floating-point setter keeps fractional sizes such as 8.25 or 32.25, which setPointSize
    // would not take.
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setUnderline(underline);
    return f;
}

// A label sized to its text, keeping its right edge for right-aligned ones.
void sizeToText(QLabel* lbl, double left, double top) {
    // adjustSize measures the current text and font, so both must be set before the call. The top
    // left corner is then fixed at the given twips.
    lbl->adjustSize();
    kx::setTwipsLeft(lbl, left);
    kx::setTwipsTop(lbl, top);
}


// A right-aligned caption widened to its whole text, keeping its right edge.
void captionToTextWidth(QLabel* caption) {
    // Needs the final font, since the width comes from its metrics. QRect::right() is left + width
    // - 1, hence the + 1 below: a caption at x 8 with width 89 has right 96; a text of 95 moves it
    // to x 2, and 2 + 95 - 1 is 96 again.
    const int text = caption->fontMetrics().horizontalAdvance(caption->text()) + 1;
    if (text <= caption->width()) return;
    const int right = caption->geometry().right();
    caption->setGeometry(right + 1 - text, caption->y(), text, caption->height());
}

}  // namespace

frmSplash::frmSplash() {
    setObjectName(QStringLiteral("frmSplash"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool);
    kx::setTwipsGeometry(this, 0, 0, 7380, 4305);
    // Freezes the size just set from twips, so it has to follow that call.
    setFixedSize(size());
    // Centred on the screen, as splash and as About box alike.
    kx::centreOnScreen(this);

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::Box);
    kx::setTwipsGeometry(Frame1, 120, 120, 7080, 4020);

    imgLogo = kx::makeLabel(Frame1, "imgLogo", QString(), 1800, 360, 3660, 1140);
    imgLogo->setPixmap(namePlate(366, 114, 4, 10, 18, 58));
    // Fits the 366 x 114 picture to the label, which at 15 twips to the pixel is only 244 x 76.
    imgLogo->setScaledContents(true);

    lblProductName = new QLabel(Frame1);
    lblProductName->setObjectName(QStringLiteral("lblProductName"));
    lblProductName->setFont(makeFont(QStringLiteral("Arial"), 32.25, true));
    sizeToText(lblProductName, 2520, 1140);

    lblWebLink = kx::makeLabel(Frame1, "lblWebLink", kx::kMakerWebAddress, 2640, 1560, 2172, 252);
    lblWebLink->setFont(makeFont(QStringLiteral("MS Sans Serif"), 8.25, true, true));
    lblWebLink->setStyleSheet(QStringLiteral("color: rgb(0, 0, 192);"));
    lblWebLink->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so the form watches the label's events in eventFilter.
    lblWebLink->installEventFilter(this);

    lblPlatform = new QLabel(QStringLiteral("Korvexa\u00AE for Windows"), Frame1);
    lblPlatform->setObjectName(QStringLiteral("lblPlatform"));
    lblPlatform->setFont(makeFont(QStringLiteral("Arial"), 15.75, true));
    lblPlatform->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sizeToText(lblPlatform, 3495, 2340);

    lblVersion = new QLabel(QStringLiteral("Version 1.11"), Frame1);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setFont(makeFont(QStringLiteral("Arial"), 12, true));
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sizeToText(lblVersion, 5430, 2760);

    Label1 = kx::makeLabel(Frame1, "Label1", QStringLiteral("Model #:"), 120, 2400, 1335, 255);
    Label3 = kx::makeLabel(Frame1, "Label3", QString(), 1560, 2400, 1095, 255);
    Label2 = kx::makeLabel(Frame1, "Label2", QStringLiteral("Firmware Version:"), 120, 2640, 1335, 255);
    Label4 = kx::makeLabel(Frame1, "Label4", QString(), 1560, 2640, 855, 255);
    Label6 = kx::makeLabel(Frame1, "Label6", QStringLiteral("Date:"), 120, 2880, 1335, 255);
    Label5 = kx::makeLabel(Frame1, "Label5", QString(), 1560, 2880, 1335, 255);
    // The small font of the maker lines; each caption ends where its box
    // ends, next to its value, and is as wide as its text needs.
    for (QLabel* l : {Label1, Label3, Label2, Label4, Label6, Label5})
        l->setFont(makeFont(QStringLiteral("Arial"), 8.25, false));
    for (QLabel* l : {Label1, Label2, Label6}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        captionToTextWidth(l);
    }
    // Hidden until mnuAbout_Click finds a model number in the main window and shows all six.
    kx::setVisible({Label1, Label3, Label2, Label4, Label6, Label5}, false);

    lblCompany = kx::makeLabel(Frame1, "lblCompany", QStringLiteral("Tellmar Electronics"), 240, 3360, 3735, 255);
    lblCompany->setFont(makeFont(QStringLiteral("Arial"), 8.25, false));
    lblCopyright = kx::makeLabel(Frame1, "lblCopyright",
                                 QStringLiteral("Copyright \u00A9 Tellmar Electronics. All rights reserved."), 240,
                                 3600, 3735, 255);
    lblCopyright->setFont(makeFont(QStringLiteral("Arial"), 8.25, false));
    lblCopyright->setAlignment(Qt::AlignCenter);

    Command1 = new QPushButton(QStringLiteral("OK"), Frame1);
    Command1->setObjectName(QStringLiteral("Command1"));
    kx::setTwipsGeometry(Command1, 5880, 3480, 975, 375);
    Command1->setDefault(true);
    // The splash goes away by its timer; only mnuAbout_Click makes this button visible.
    Command1->setVisible(false);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });

    // The timer runs from the moment the form is loaded.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(timerInterval);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    Timer1->start();
}

void frmSplash::Form_Load() {
    kx::HandlerScope scope(this);
    // aboutmode must be set before the load runs: mnuAbout_Click does its own findscantool call
    // and its own Show.
    if (skipsplash || aboutmode) return;
    // With a vehicle already connected the splash stays hidden, but findscantool still runs.
    if (!vehicleConnected()) {
        Show(0);  // not modal
        kx::delay(1);
    }
    findscantool();
    aboutmode = false;
}

void frmSplash::Command1_Click() {
    kx::HandlerScope scope(this);
    kx::unloadForm<frmSplash>();
}

void frmSplash::lblWebLink_Click() { kx::ui().shellOpen(kx::kMakerWebAddress); }

void frmSplash::Timer1_Timer() {
    kx::HandlerScope scope(this);
    kx::unloadForm<frmSplash>();
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblWebLink && event->type() == QEvent::MouseButtonRelease) {
        lblWebLink_Click();
        // Consumes the release, so the label itself does not see it; everything else goes on to
        // QDialog.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The About command calls this several times in a row and relies on getting the same form each
// time.
frmSplash& thefrmSplash() { return kx::formInstance<frmSplash>(); }

}  // namespace korvexa
