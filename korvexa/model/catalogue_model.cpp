/*
 * Holds the current item list beside a parallel record of where each row came from, so a list
 * position can be traced back to its log column. The category table and the dialog hooks serve the
 * menus that fill the list.
 */
#include "korvexa/model/catalogue_model.h"

#include <iterator>

#include "korvexa/model/log_state.h"

namespace korvexa {

QString itemlistarr[251][6];
ItemSource itemlistsource[251];

// Entry 250 is the last accepted; 251 or -1 gives none before the array is read.
std::optional<int> entryLogColumn(int entry) {
    if (entry < 0 || entry >= int(std::size(itemlistsource))) return std::nullopt;
    const ItemSource& s = itemlistsource[entry];
    // The row is checked against the log's width because callers use it as a column index.
    if (s.kind != ItemSource::Playback || s.row < 0 || s.row >= LogData::kColumns) return std::nullopt;
    return s.row;
}

// From index 1 on, the bit is 31 minus the index: index 3 has bit 28.
const ItemCategory kItemCategories[11] = {
    {"mnuAll", "mnuShowAllItems2", -1, "All - Item List", "44 - "},
    {"mnuFuelSystem", "mnuFuelSystem2", 30, "Fuel System - Item List", "47 - "},
    {"mnuOperateConds", "mnuOperatingConditions2", 29, "Operating Conditions - Item List", "52 - "},
    {"mnuIgnition", "mnuIgnition2", 28, "Ignition - Item List", "49 - "},
    {"mnuEmissions", "mnuEmissions2", 27, "Emissions - Item List", "46 - "},
    {"mnuAccessories", "mnuAccessories2", 26, "Accessories - Item List", "43 - "},
    {"mnuTransmission", "mnuTransmission2", 25, "Transmission", "54 - "},
    {"mnuDiagnostics", "mnuDiagnostics2", 24, "Diagnostics - Item List", "45 - "},
    {"mnuMisfire", "mnuMisfire2", 23, "Misfire - Item List", "50 - "},
    {"mnuPerformance", "mnuPerformance2", 22, "Performance - Item List", "53 - "},
    {"mnuHydSystems", "mnuHydraulicSystems2", 21, "Hydraulic Systems - Item List", "48 - "},
};

// Built on the first call, so hooks can be installed whatever the initialisation order.
ItemDialogs& itemDialogs() {
    static ItemDialogs dialogs;
    return dialogs;
}

}  // namespace korvexa
