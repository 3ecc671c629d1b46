#pragma once
// GTK is set up at most once per process, on the first thread that needs a
// window; every later GTK call must come from that same thread.

namespace tsr::platform {

// True when GTK is set up and a display is open. The first call tries;
// without a display (no DISPLAY, or the server does not answer) this and every
// later call answer false.
bool OpenGtkDisplay();

}  // namespace tsr::platform
