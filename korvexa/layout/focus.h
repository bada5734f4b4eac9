// Keyboard focus order of the main window: which page controls the Tab key
// reaches and in which order, set whenever the page on show changes.
#pragma once

#include <QWidget>

#include <cstdint>
#include <vector>

namespace korvexa {

// Takes the tab stop from the page controls of the table, gauge and graph
// pages (tab 0, 1 or 2) and, for every tab, from the two Trouble Codes buttons.
void settabstops(int16_t tab);
// The order of table page `page`: SSTab1, SSTab3, its two grids, help, setup.
void disabletabletabstops(int16_t page);
// The order of the graph page on show of SSTab4: SSTab1, SSTab4, its setup button.
void disablegraphtabstops();
// The order of gauge page `tabid` in the layout the gauge item dialog's
// num_gauges names (exactly 4 gives the four-gauge buttons, anything else the
// eight): SSTab1, SSTab2, setup and help button of each slot, the page's combo.
void disablegaugetabstops(int16_t tabid);

// The window's one tab order. A control's TabStop; TabIndex moves it to
// position n and the controls from n on one place back.
void setTabStop(QWidget* w, bool on);
bool tabStop(const QWidget* w);
void setTabIndex(QWidget* w, int n);
int tabIndex(const QWidget* w);
// The main window's controls in tab order, and those of them with a tab stop.
std::vector<QWidget*> tabOrder();
std::vector<QWidget*> tabStopOrder();

}  // namespace korvexa
