// Form8: the table item list. Every tick puts the item into the first free
// row of the grid in use (or of its partner grid on the same page) at once,
// every untick takes it off the page; OK closes the list and, connected,
// restarts the table live loop.
#pragma once

#include <QDialog>

#include "platform/runtime/forms.h"

class QLabel;
class QPushButton;

namespace kx {
class ListBox;
}

namespace korvexa {

class form1;

class Form8 : public QDialog, public kx::Form {
    Q_OBJECT
public:
    Form8();
    QLabel* Label1;
    kx::ListBox* TableItemEntry;
    QPushButton* OK;
    QPushButton* Cancel;  // never shown

    // The table grid (0-9) the list works in; odd is a right grid.
    double ndx3 = 0;
    // The list entry last toggled, the item-list row of its item.
    double indx = 0;
    // A copy of tablerow made by a click on a table grid.
    double tempnum = 0;

    void dostuff();
    void TableItemEntry_KeyUp(int& KeyCode, int& Shift);
    void TableItemEntry_MouseUp(int Button, int Shift, float X, float Y);
    void OK_Click();
    void Cancel_Click();

protected:
    // No control box and no visible Cancel: Escape does nothing.
    void reject() override {}

private:
    void addItem(form1& f, int grid, int entry);
    void removeItem(form1& f, int grid, int entry);
    void place(form1& f, int grid, int gridRow, int entry);
};

Form8& theForm8();

}  // namespace korvexa
