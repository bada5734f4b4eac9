/*
 * Defines the arrays and selection values that the table pages share, and the checks that turn a
 * Double naming a page, grid or row into an array index.
 */
#include "korvexa/model/tables_model.h"

#include "korvexa/model/page_model.h"

namespace korvexa {

QString tableitems[5][27][2];
QString tablecells[5][27][6];
double tableengmet[5][27] = {};
double tablerowused[27] = {};
double tableitemrow[27] = {};
double tablerows = 0;
double gridrows = 0;
double tablerow = 0;
double SelectedGrid = 0;
double listtarget = 0;

double tablespeed[6][3][14] = {};
QString tablelimits[6][27][2];
QString tablesounds[6][27][2];
double griditemrow[10][14] = {};

namespace {

std::optional<int> whole(double v, int lo, int hi) {
    // The range test comes first because casting NaN or a huge double to int is undefined; 2.5
    // then fails since int gives 2.
    if (!(v >= lo && v <= hi) || v != double(int(v))) return std::nullopt;
    return int(v);
}

}  // namespace

std::optional<int> tablePageIndex(double v) { return whole(v, 0, kPages - 1); }
std::optional<int> tableGridIndex(double v) { return whole(v, 0, kTableGrids - 1); }
int tableGridRow(double v) { return whole(v, 0, kGridRows - 1).value_or(0); }

}  // namespace korvexa
