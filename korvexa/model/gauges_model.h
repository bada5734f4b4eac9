// Page model of the five gauge pages: four-gauge slots s = 4 x page + position
// (0 to 19) and eight-gauge slots s = 8 x page + position (0 to 39). Arrays are
// declared one entry larger than the slots or pages they hold.
#pragma once

#include <QString>

namespace korvexa {

extern double GaugesPerPage[6];     // gauges per page (4 or 8)
extern QString gauge4items[21][2];  // [slot][0] item code ("" empty), [slot][1] raw value text
extern double gauge4type[21];       // 0 readout, 1 tachometer, 2 speedometer, 3 temperature, 4 multi purpose
extern double gauge4itemrow[21];    // item-list row, -1 none
extern double gauge4engmet[21];     // units flag, 1 English, 0 metric
extern double gauge8type[41];
extern double gauge8itemrow[41];
extern double gauge8engmet[41];
extern double gauge4savetype[21];   // kind of the control visible when the slot was hidden
extern double gauge8savetype[41];
extern double digitalsize;          // font size of the four-gauge readouts, set by the layout

extern QString gauge8items[41][2];  // as gauge4items, per eight-gauge slot
// Display texts per slot: [0] item code, [1] name, [2] value, [3] unit; 4 and 5 stay empty.
extern QString gauge4cells[21][6];
extern QString gauge8cells[41][6];
extern double gauge4speed[21];      // update speed: 1 slow, 2 medium, 4 fast, 0 never set
extern double gauge8speed[41];
// Alarm limit texts and sound files per slot and bound (0 upper, 1 lower).
extern QString gauge4limits[21][2];
extern QString gauge8limits[41][2];
extern QString gauge4sounds[21][2];
extern QString gauge8sounds[41][2];

// True: an analog kind command changes the popup's slot at once; false: it
// only records the kind for the Configure Item dialog (its analog popup).
extern bool applykind;

}  // namespace korvexa
