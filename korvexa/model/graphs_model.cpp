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

int namedAxes(int p) {
    if (p < 0 || p > 4) return 0;
    int n = 0;
    for (int a = 0; a < 4; ++a) n += graphnames[4 * p + a].isEmpty() ? 0 : 1;
    return n;
}

int curveOf(int p, int a) {
    if (p < 0 || p > 4 || a < 0 || a >= 4) return -1;
    if (graphnames[4 * p + a].isEmpty()) return -1;
    int n = 0;
    for (int b = 0; b < a; ++b) n += graphnames[4 * p + b].isEmpty() ? 0 : 1;
    return n;
}

}  // namespace korvexa
