#pragma once
// The connection to the display can end under the window: `xkill` (which
// has the X server drop the window's client), or the server ending with the
// desktop session. Xlib's answer is to print a line and end the process with
// status 1 from inside whichever call noticed, so nothing the session
// changed gets written. Here the program outlives that moment: the call that
// noticed returns, and the frame loop asks after each step whether the
// connection is gone, and ends as a close does without drawing again.

namespace skv::platform {

// Puts the program's own handlers in place of Xlib's for the display the
// window opened on; called once the window is open. Needs an Xlib that lets the program choose what follows a
// lost connection (libX11 1.8 or later); with an older one, Xlib still ends
// the program. Windows keeps no connection of the program's own: there this
// does nothing.
void outlive_lost_connection();

// Whether the connection to the display has been lost. A flag set by the
// handler: no request is sent.
bool window_connection_lost();

}  // namespace skv::platform
