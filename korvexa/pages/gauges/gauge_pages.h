// What the gauge pages offer the rest of the program besides the form's own
// handlers: setting a page's gauge count from code, the numeric test of an
// item, and the Graphs tab's use of the slot popup's "Configure".
#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "korvexa/forms/gauge_views.h"

namespace korvexa {

// Sets the text of gauge page p's "# Of Gauges:" box ("4" or "8") and runs
// the box's Click, as selecting an item of the box from code does.
void setGaugeCount(int p, const QString& text);

// A value text that converts to a number as a whole (sign, decimal point and
// surrounding blanks allowed).
bool isNumericText(const QString& text);

// Whether an item yields a numeric value: the control scales a raw value of 0
// for the code (nothing goes to the vehicle). A decode that fails or delivers
// no record counts as not numeric.
bool itemIsNumeric(const QString& code);

// The slot of a layout named by one of the slot variables (Form9.ndx3,
// form4.ndx1/ndx2); none when the layout is not 4 or 8 or the slot is out of
// range.
std::optional<GaugeSlotView> slotFromVariables(double layout, double slot);

// "name (unit)" for a slot's name label; the unit "." stands for none.
QString slotCaption(const QString& name, const QString& unit);

// The slot popup's "Configure" on the Graphs tab: runs the Configure button of
// the graph page on show. The graph pages fill it; empty, the entry does
// nothing there.
std::function<void()>& graphPopupConfigure();

}  // namespace korvexa
