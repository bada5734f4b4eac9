// Title lookups in the DTC title database (table KorvexaDTCs of Main.dtc).
// Each query selects the distinct titles of one code text, narrowed by
// manufacturer or by single VIN characters; the code and the characters are
// bound values, never part of the query text.
#pragma once

#include <QString>

#include "platform/controls/datacontrol.h"

namespace korvexa {

enum class TitleQuery {
    Plain,          // the code alone
    ManufacturerF,  // and Manufacturer Code F
    ManufacturerC,  // and Manufacturer Code C
    Vin6,           // and VIN characters 2, 8, 4, 3, 10, 5
    Vin5,           // ... without Series
    Vin4,           // ... without Year Code
    Vin3,           // ... without Division Code
    Vin2,           // Manufacturer Code and Engine Code only
};

// The order in which the page tries queries for one code.
enum class TitleChain {
    Plain,          // the plain query only
    ManufacturerF,  // the manufacturer F query only
    Vin,            // VIN 6 down to VIN 2, until one finds a row
    ManufacturerC,  // manufacturer C, then plain, then the VIN chain, until one finds a row
};

// Sets the data control's query for one code and VIN.
void setTitleQuery(kx::DataControl& data, TitleQuery query, const QString& code, const QString& vin);

// Runs the chain on the data control (DatabaseName already set). Returns
// true when the last query run found a row; a failing query raises VbError
// and ends the chain.
bool runTitleChain(kx::DataControl& data, TitleChain chain, const QString& code, const QString& vin);

// The path of Main.dtc in the program folder, and whether it exists.
QString dtcDatabasePath();
bool dtcDatabaseExists();

}  // namespace korvexa
