// The window's connection looks, drawn from the connection state (the model's
// `connection`): connected, not connected, and lost communication.
#pragma once

#include <QString>

namespace korvexa {

class form1;

// Draws whether a vehicle is connected: the Status tab's "Connected" caption,
// the indicator pictures, the connect button and menu, the COM port choice,
// the Trouble Codes tab, the configuration, logging and page commands, the
// pages' Setup buttons and the empty pages' placeholders.
void showConnection(form1& f);

// The look of lost communication: the window looks not connected and
// moreover offers neither logging, the units switch, the record button nor
// the gauges' "?" buttons.
void showLostCommunication(form1& f);

// The look of a lost connection that Retry resumed: connected, and offering
// again what the loss took (logging, the units switch, the record button, the
// gauges' "?" buttons).
void showResumedConnection(form1& f);

// Every value a page keeps whose reading is not current is shown so, as a
// single item that stops answering is: greyed in the tables and on the
// gauges, its curve in grey on the graphs.
void showStaleValues(form1& f);

// The MIL indicator drawn from the state (milReading, milstate): "MIL ON" on
// red or "MIL OFF" on light grey while the car's answer is current, the same
// faded as values no longer current are once the car is gone, and a neutral
// "MIL ?" that claims neither while the car has not said.
void showMil(form1& f);

// Turns every page's Setup buttons (table, graph and both gauge layouts) on or
// off.
void enableSetupButtons(form1& f, bool on);

// The VIN in use as the program names it: globVIN, or the caption of the
// Status tab's VIN label while globVIN is empty or "VIN Not Detected".
QString vinInUse();

}  // namespace korvexa
