// The window's connected and disconnected looks: what connect and disconnect
// switch in mirror image (menus, the connection pictures and captions, the
// pages' Setup buttons).
#pragma once

namespace korvexa {

class form1;

// connected: what the connect shows once the vehicle answers; otherwise what
// the disconnect shows.
void setConnectedUi(form1& f, bool connected);

}  // namespace korvexa
