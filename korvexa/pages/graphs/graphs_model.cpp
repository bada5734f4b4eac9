/*
 * Holds the one copy of the graph pages' shared state, empty or zero until other code fills it.
 */
#include "korvexa/pages/graphs/graphs_model.h"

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

}  // namespace korvexa
