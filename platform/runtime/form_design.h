// The forms' design: controls made on a parent, named, at their designed
// place in twips, and the fixed-size dialog frame most dialogs share.
#pragma once

#include <QDialog>
#include <QString>

#include "platform/runtime/twips.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace kx {

// A control of type W on parent, named, at (left, top) with its size, twips.
template <class W>
W* makeControl(QWidget* parent, const QString& name, double left, double top, double width, double height) {
    auto* c = new W(parent);
    c->setObjectName(name);
    setTwipsGeometry(c, left, top, width, height);
    return c;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption, double left, double top,
                  double width, double height);
QRadioButton* makeOption(QWidget* parent, const QString& name, const QString& caption, double left, double top,
                         double width, double height);
QGroupBox* makeFrame(QWidget* parent, const QString& name, const QString& caption, double left, double top,
                     double width, double height);

// Whether a button with the focus answers Enter itself (Qt's rule: in a
// dialog it does) or leaves Enter to the dialog's default button.
enum class FocusEnter { AsWindow, LeftToDefault };

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, double left, double top,
                        double width, double height, FocusEnter enter = FocusEnter::AsWindow);

// A dialog with a title bar and no close box.
constexpr Qt::WindowFlags kFixedDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// A dialog of a fixed size (twips), named and captioned, centred on the screen.
void makeFixedDialog(QDialog* dialog, const QString& name, const QString& caption, double width, double height,
                     Qt::WindowFlags flags = kFixedDialogFlags);

}  // namespace kx
