#include "korvexa/pages/graphs/graphs_model.h"

namespace korvexa {

QString graphnames[21];
double graphwidth = 0;
double graphpoint = 0;
double graphengmet[21] = {};
double graphminmax[41] = {};
double graphitemrow[5][5] = {};

}  // namespace korvexa
