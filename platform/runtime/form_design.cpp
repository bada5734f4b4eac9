/*
 * Builds named controls at their designed places and gives dialogs their fixed frame. The
 * factories go through makeControl, which creates the control on its parent, so a non-null parent
 * owns and deletes it.
 */
#include "platform/runtime/form_design.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace kx {

namespace {

// A control whose caption is its text.
template <class W>
W* captioned(QWidget* parent, const QString& name, const QString& caption, double left, double top, double width,
             double height) {
    // W needs a setText; QGroupBox has setTitle instead, so makeFrame calls makeControl itself.
    auto* c = makeControl<W>(parent, name, left, top, width, height);
    c->setText(caption);
    return c;
}

}  // namespace

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption, double left, double top,
                  double width, double height) {
    return captioned<QLabel>(parent, name, caption, left, top, width, height);
}

QRadioButton* makeOption(QWidget* parent, const QString& name, const QString& caption, double left, double top,
                         double width, double height) {
    return captioned<QRadioButton>(parent, name, caption, left, top, width, height);
}

QGroupBox* makeFrame(QWidget* parent, const QString& name, const QString& caption, double left, double top,
                     double width, double height) {
    auto* f = makeControl<QGroupBox>(parent, name, left, top, width, height);
    f->setTitle(caption);
    return f;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, double left, double top,
                        double width, double height, FocusEnter enter) {
    auto* b = captioned<QPushButton>(parent, name, caption, left, top, width, height);
    // In a dialog a push button is auto-default and takes Enter while focused; switching that off
    // leaves Enter to the default button.
    if (enter == FocusEnter::LeftToDefault) b->setAutoDefault(false);
    return b;
}

void makeFixedDialog(QDialog* dialog, const QString& name, const QString& caption, double width, double height,
                     Qt::WindowFlags flags) {
    dialog->setObjectName(name);
    dialog->setWindowTitle(caption);
    // Set before the dialog is shown, since changing the flags hides a visible window.
    dialog->setWindowFlags(flags);
    // Only the size matters here, as centring moves the dialog afterwards. At 96 DPI a width of
    // 6000 twips becomes 400 pixels, which setFixedSize then locks.
    setTwipsGeometry(dialog, 0, 0, width, height);
    dialog->setFixedSize(dialog->size());
    centreOnScreen(dialog);
}

}  // namespace kx
