#include "platform/gtk/gtk_display.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <mutex>

namespace tsr::platform {

bool OpenGtkDisplay() {
  static std::once_flag once;
  static bool open = false;
  // gtk_init_check may run only once: a failed start cannot be retried.
  std::call_once(once, [] {
    // Our windows draw without OpenGL, but GDK probes the display's GL visuals
    // on the first start of a program on each display, which loads the GL
    // driver (over 100 MB of libraries with a software one) before any window
    // can show. A choice the user made in the environment stands.
    setenv("GDK_GL", "disable", 0);
    open = gtk_init_check(nullptr, nullptr);
  });
  return open;
}

}  // namespace tsr::platform
