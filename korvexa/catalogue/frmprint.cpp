/*
 * Lays out one page with a heading, the VIN and up to 150 supported parameter names in three
 * columns, then sends it to the printer the user picks. The constructor creates the labels and
 * fixes their fonts; Form_Load fills and places them, working in twips throughout, and prints.
 * Positions are chained from label to label, so each label must have its text and size before
 * another is placed against it.
 */
#include "korvexa/forms/frmprint.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QLabel>

#include <cmath>

#include "korvexa/forms/connected_ui.h"
#include "korvexa/forms/form6.h"
#include "korvexa/model/connection_state.h"
#include "platform/runtime/dialog_font.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

// The page: 8.5 x 10 inches in twips, half an inch of margin.
constexpr double kPageWidth = 12240;
constexpr double kPageHeight = 14400;
constexpr double kMargin = 1440 / 2;
// 2880 + 720 = 3600 twips, which puts the column edges at 720, 4320 and 7920.
constexpr double kColumnStep = 2 * 1440 + kMargin;  // Int(8.5 / 3) inches and the margin
constexpr double kFirstNameRow = 1440;
constexpr int kNameLabels = 207;
// Must equal three times kNamesPerColumn: labels from this index on are blanked and never placed
// in a column.
constexpr int kNamesPrinted = 150;
constexpr int kNamesPerColumn = 50;
constexpr int kNameWidth = 45;

// A name label: its text as far as it fits the label's width in whole
// letters, so a name wider than its column ends at its last whole letter
// instead of inside one.
class NameLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Replaces QLabel's own painting altogether, so these labels draw plain text on one line only,
    // with no rich text or pixmap.
    void paintEvent(QPaintEvent*) override {
        const QRect box = contentsRect();
        const QFontMetrics m(font());
        // Only this copy is shortened; text() keeps the full name. A box narrower than the first
        // letter leaves nothing to draw.
        QString t = text();
        while (!t.isEmpty() && m.horizontalAdvance(t) > box.width()) t.chop(1);
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(box, int(alignment()) | Qt::TextSingleLine, t);
    }
};

// L picks the label class while callers hold a plain QLabel pointer. The parent widget owns the
// label and deletes it.
template <class L = QLabel>
QLabel* makeLabel(QWidget* parent, const QString& name, const QFont& font) {
    auto* l = new L(parent);
    l->setObjectName(name);
    l->setFont(font);
    l->setAttribute(Qt::WA_TranslucentBackground);
    return l;
}

QFont labelFont(const QString& family, double points, bool bold = false) {
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// A label sized to its text, as AutoSize does.
void autoSize(QLabel* l) { l->resize(l->sizeHint()); }

double twLeft(const QWidget* w) { return kx::twipsLeft(w); }
double twTop(const QWidget* w) { return kx::twipsTop(w); }
double twWidth(const QWidget* w) { return kx::twipsWidth(w); }
double twHeight(const QWidget* w) { return kx::twipsHeight(w); }
void twMove(QWidget* w, double l, double t) {
    kx::setTwipsLeft(w, l);
    kx::setTwipsTop(w, t);
}

}  // namespace

frmPrint::frmPrint() {
    setObjectName(QStringLiteral("frmPrint"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    QPalette pal = palette();
    // Gives the form the Base colour as its background, which shows through the translucent
    // labels.
    pal.setColor(QPalette::Window, palette().color(QPalette::Base));
    setPalette(pal);
    setAutoFillBackground(true);
    lblHeader = makeLabel(this, QStringLiteral("lblHeader"), labelFont(QStringLiteral("Times New Roman"), 24, true));
    lblHeader->setText(QStringLiteral("Korvexa"));
    lblHeader->setAlignment(Qt::AlignCenter);
    QPalette red = lblHeader->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblHeader->setPalette(red);
    // The header is sized here because Form_Load only moves it, then reads its width and height to
    // place the other heading labels.
    autoSize(lblHeader);
    lblR = makeLabel(this, QStringLiteral("lblR"), labelFont(QStringLiteral("Arial"), 14.25));
    lblLogo2 = makeLabel(this, QStringLiteral("lblLogo2"), labelFont(QStringLiteral("Arial"), 14.25));
    lblNotice = makeLabel(this, QStringLiteral("lblNotice"), labelFont(QStringLiteral("Arial"), 9.75));
    lblVIN = makeLabel(this, QStringLiteral("lblVIN"), labelFont(QStringLiteral("Arial Narrow"), 14.25));
    // The names in the form's own face, MS Sans Serif 8.25, as designed: a
    // wider face would cut the longer names at their column's edge.
    for (int i = 0; i < kNameLabels; ++i) {
        lblName[i] = makeLabel<NameLabel>(this, QStringLiteral("lblName(%1)").arg(i), kx::dialogFont(8.25));
        // The height of 195 is read back by Form_Load as the row height; the rest is provisional
        // for the labels that go into columns.
        kx::setTwipsGeometry(lblName[i], 0, 0, 1000, 195);
    }
}

void frmPrint::Form_Load() {
    // Every failure, Cancel in the printer dialog included, ends the load
    // silently and prints nothing.
    kx::trapSilently([this] {
        kx::setTwipsGeometry(this, 0, 0, kPageWidth, kPageHeight);
        // Read before the grid is laid out, since the loop below resizes this same label.
        const double h = std::floor(twHeight(lblName[0]));
        lblLogo2->setText(QStringLiteral("OBDII Diagnostic Scanner"));
        lblR->setText(QStringLiteral(" (R) "));
        lblNotice->setText(QStringLiteral("Parameters reported as supported by the vehicle when it was last "
                                          "connected."));
        // Sizes must be settled before the moves below, which add up widths and heights.
        for (QLabel* l : {lblLogo2, lblR, lblVIN, lblNotice}) autoSize(l);
        twMove(lblHeader, kMargin, 0);
        twMove(lblR, twLeft(lblHeader) + twWidth(lblHeader), twTop(lblHeader));
        // Lines up the bottom edges of the smaller text and the header.
        twMove(lblLogo2, twLeft(lblR) + twWidth(lblR), twTop(lblHeader) + twHeight(lblHeader) - twHeight(lblLogo2));
        twMove(lblNotice, kMargin, twTop(lblHeader) + twHeight(lblHeader));
        lblVIN->setText(QStringLiteral("List of supported parameters on vehicle: ") + vinInUse());
        // Sized again because its text was set only after the sizing pass above.
        autoSize(lblVIN);
        twMove(lblVIN, kMargin, twTop(lblHeader) + twHeight(lblHeader) + twHeight(lblNotice));
        const double lefts[3] = {kMargin, kMargin + kColumnStep, kMargin + 2 * kColumnStep};
        // Leaves a gap before the next column: the widths are 3420, 3240 and 3420 twips, so the
        // last column ends at 11340, inside the 12240 page.
        const double widths[3] = {lefts[1] - kMargin - 180, lefts[2] - lefts[1] - 360, lefts[1] - kMargin - 180};
        // Fills down each column first: with h at 195, i = 2 and c = 1 place label 52 at left
        // 4320, top 1440 + 390 = 1830.
        for (int i = 0; i < kNamesPerColumn; ++i)
            for (int c = 0; c < 3; ++c)
                kx::setTwipsGeometry(lblName[i + c * kNamesPerColumn], lefts[c], kFirstNameRow + i * h, widths[c], h);
        // Column 2 of a row is the parameter's name. It is cut to 45 characters here and, if still
        // too wide, again when painted.
        for (int i = 0; i < kNamesPrinted; ++i) lblName[i]->setText(supportedarr[i][2].left(kNameWidth));
        for (int i = kNamesPrinted; i < kNameLabels; ++i) lblName[i]->clear();
        kx::CommonDialog& d = theForm6().CommonDialog1;
        // Makes Cancel raise an error, which leaves this block before printForm; otherwise control
        // would run on and print.
        d.CancelError = true;
        d.ShowPrinter();
        kx::ui().printForm(this);
    });
}

void frmPrint::keyPressEvent(QKeyEvent*) {
    // Any key closes the form; which one is not looked at.
    kx::guard([] { kx::unloadForm<frmPrint>(); });
}

frmPrint& thefrmPrint() { return kx::formInstance<frmPrint>(); }

// Unloads the form as soon as Show returns, so the page has to be printed by then. The next call
// starts again from a newly loaded form.
void printSupportedParameters() {
    thefrmPrint().Show();
    kx::unloadForm<frmPrint>();
}

}  // namespace korvexa
