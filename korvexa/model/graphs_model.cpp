/*
 * Holds the graph pages' arrays and numbers a page's curves from its axis names. Both lookups
 * count non-empty names, so curves run without gaps and emptying an axis moves the later ones
 * down.
 */
#include "korvexa/model/graphs_model.h"

namespace korvexa {

QString graphnames[21];
double graphwidth = 0;
double graphpoint = 0;
double graphengmet[21] = {};
double graphminmax[41] = {};
double graphitemrow[5][5] = {};

double graphauto[21] = {};
QString graphunits[21];
QString graphitems[5][5][2];
double graphcount[6] = {};
QString graphvalues[21];
double graphpicks[6] = {};

namespace {
// The axes of page p before axis `end` that hold an item.
int namedBefore(int p, int end) {
    int n = 0;
    for (int a = 0; a < end; ++a) n += graphnames[4 * p + a].isEmpty() ? 0 : 1;
    return n;
}
}  // namespace

int namedAxes(int p) {
    if (p < 0 || p > 4) return 0;
    return namedBefore(p, 4);
}

// With names on axes 0 and 2 only, axis 2 gives curve 1 and axis 1 gives -1.
int curveOf(int p, int a) {
    if (p < 0 || p > 4 || a < 0 || a >= 4) return -1;
    if (graphnames[4 * p + a].isEmpty()) return -1;
    return namedBefore(p, a);
}

}  // namespace korvexa
