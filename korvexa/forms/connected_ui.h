// The window's connected and disconnected looks: what connect and disconnect
// switch in mirror image (menus, the connection pictures and captions, the
// pages' Setup buttons).
#pragma once

#include <QString>

namespace korvexa {

class form1;

// connected: what the connect shows once the vehicle answers; otherwise what
// the disconnect shows.
void setConnectedUi(form1& f, bool connected);

// A vehicle is connected: the Status tab's "Connected" caption reads "YES"
// (the caption is the connected flag; it reads "NO" otherwise).
bool vehicleConnected(const form1& f);

// The VIN in use as the program names it: globVIN, or the caption of the
// Status tab's VIN label while globVIN is empty or "VIN Not Detected".
QString vinInUse();

}  // namespace korvexa
