// Form10: the graph item list. The category entries fill it and show it
// modally for the axis whose Select Item was clicked last in the Graph
// Configure dialog; exactly one row is ticked at a time, and OK puts that
// row's item on the axis. An item whose value is not a number is refused:
// "Parameter is not graphable", and the axis's Enable box is unticked.
#pragma once

#include <QDialog>

#include "platform/runtime/forms.h"

class QLabel;
class QPushButton;

namespace kx {
class ListBox;
}

namespace korvexa {

class Form10 : public QDialog, public kx::Form {
    Q_OBJECT
public:
    Form10();
    QLabel* Label1;               // "Select Only One"
    kx::ListBox* GraphItemEntry;
    QPushButton* OK;
    QPushButton* Cancel;          // never shown

    // The row made current by the last left press or Space.
    double ndx = 0;

    void GraphItemEntry_MouseDown(int Button);
    void GraphItemEntry_MouseUp(int Button);
    void GraphItemEntry_KeyDown(int& KeyCode);
    void GraphItemEntry_KeyUp(int& KeyCode);
    void OK_Click();
    void Cancel_Click();
    void getgraphdata();

protected:
    // No control box and no visible Cancel: Escape does nothing.
    void reject() override {}

private:
    void untickAll();
};

Form10& theForm10();

}  // namespace korvexa
