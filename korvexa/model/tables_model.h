// Page model of the five table pages (26 rows each, shown as two grids of 13).
// Arrays are declared one entry larger than the rows they hold.
#pragma once

#include <QString>

#include <optional>

namespace korvexa {

// Per page: [row][0] item code as decimal text ("" empty row), [row][1] raw value text.
extern QString tableitems[5][27][2];
// Per page: the row's display texts (code, name, value, unit, ...).
extern QString tablecells[5][27][6];
// Per page: units flag per row (1 English, 0 metric).
extern double tableengmet[5][27];
// Shared by the five pages: -1 until a row is selected or filled, then the row's number.
extern double tablerowused[27];
// Shared by the five pages: the item-list row the row's item was added from.
extern double tableitemrow[27];
extern double tablerows;    // rows per table page (26)
extern double gridrows;     // rows per table grid (13)
extern double tablerow;     // current row within a grid (0 to 12)
extern double SelectedGrid; // the grid (0 to 9) a table-row popup command acts on
// Which item dialog the next category menu fills (8.0 the table item dialog).
extern double listtarget;

// Update speed per page, grid side (0 left, 1 right) and grid row: 1 slow,
// 2 medium, 4 fast, 0 never set.
extern double tablespeed[6][3][14];
// Alarm limit texts and sound files per page, page row and bound (0 upper, 1 lower).
extern QString tablelimits[6][27][2];
extern QString tablesounds[6][27][2];
// Per table grid (0 to 9): the item-list row of each grid row's item.
extern double griditemrow[10][14];

// The table page, grid or grid row a Double names (tablerow, MSndx,
// SelectedGrid, Form8.ndx3, SSTab3.Tab): the whole number when it lies in
// range, none otherwise. A grid row outside 0-12 counts as 0.
std::optional<int> tablePageIndex(double v);
std::optional<int> tableGridIndex(double v);
int tableGridRow(double v);

}  // namespace korvexa
