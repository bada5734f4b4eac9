/*
 * Storage for both gauge layouts, kept in separate arrays so each layout has its own slots. Page
 * 2, position 3 is slot 11 with four gauges and slot 19 with eight.
 */
#include "korvexa/model/gauges_model.h"

namespace korvexa {

double GaugesPerPage[6] = {};
QString gauge4items[21][2];
// Zero-filled, so each slot starts as a readout.
double gauge4type[21] = {};
double gauge4itemrow[21] = {};
double gauge4engmet[21] = {};
double gauge8type[41] = {};
double gauge8itemrow[41] = {};
double gauge8engmet[41] = {};
double gauge4savetype[21] = {};
double gauge8savetype[41] = {};
double digitalsize = 0;

QString gauge8items[41][2];
QString gauge4cells[21][6];
QString gauge8cells[41][6];
double gauge4speed[21] = {};
double gauge8speed[41] = {};
QString gauge4limits[21][2];
QString gauge8limits[41][2];
QString gauge4sounds[21][2];
QString gauge8sounds[41][2];
bool applykind = false;

}  // namespace korvexa
