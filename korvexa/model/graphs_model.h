// Page model of the five graph pages, up to four axes each; graph slot =
// 4 x page + axis. Arrays are declared one entry larger than they hold.
#pragma once

#include <QString>

namespace korvexa {

extern QString graphnames[21];     // display name per slot, "" when empty
extern double graphwidth;          // points on a graph's x axis
extern double graphpoint;          // index of the current graph point
extern double graphengmet[21];     // units flag per slot (1 English, 0 metric)
extern double graphminmax[41];     // [2 x slot] minimum, [2 x slot + 1] maximum; -9999 automatic
extern double graphitemrow[5][5];  // per page: item-list row per axis, -1 none

extern double graphauto[21];        // 1.0 automatic Y scale, 0.0 fixed, per slot
extern QString graphunits[21];      // unit text per slot
// Per page: [axis][0] item code ("" none), [axis][1] raw value text.
extern QString graphitems[5][5][2];
extern double graphcount[6];        // per page: axes that hold an item, as last counted
// Latest value text per slot (record element 4), "" before the first reading.
extern QString graphvalues[21];
// Per page: the Graph Configure dialog's pick counters.
extern double graphpicks[6];

// The number of axes of page p (0-4) whose name is not empty.
int namedAxes(int p);
// The curve of axis a (0-3) on page p: the number of axes with an item before
// it; -1 when the axis has none (or out of range).
int curveOf(int p, int a);

}  // namespace korvexa
