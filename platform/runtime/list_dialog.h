// The design shared by the dialogs that offer a list of entries to tick: a
// fixed-size dialog with a heading, the check list under it, an OK button
// (the default) and a Cancel button that is never shown. Each dialog gives its
// own texts, fonts and places (twips), and wires its own events.
#pragma once

#include <QFont>
#include <QString>

class QDialog;
class QLabel;
class QPushButton;

namespace kx {

class ListBox;

struct TwipsBox {
    double left, top, width, height;
};

struct ListDialogDesign {
    QString name;
    QString caption;
    double width, height;
    QString heading;
    QFont headingFont;
    TwipsBox headingBox;
    QString listName;
    TwipsBox listBox;
    QFont okFont;
    TwipsBox okBox;
    TwipsBox cancelBox;
};

struct ListDialogControls {
    QLabel* heading;
    ListBox* list;
    QPushButton* ok;
    QPushButton* cancel;
};

// Designs `dialog` and makes its controls: the heading centred, named
// "Label1"; the list; "OK", the default button; "Cancel", hidden.
ListDialogControls makeListDialog(QDialog* dialog, const ListDialogDesign& design);

}  // namespace kx
