#pragma once
// GTK is set up at most once per process, on the first thread that needs a
// window; every later GTK call must come from that same thread.

namespace tsr::platform {

// True when GTK is set up and a display is open. The first call tries;
// without a display (no DISPLAY, or the server does not answer) this and every
// later call answer false. The first call may set a variable of the process
// environment, which is safe only while no other thread reads it: programs
// that start threads make it first (StartWindowSystem).
bool OpenGtkDisplay();

}  // namespace tsr::platform
