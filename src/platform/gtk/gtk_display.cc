#include "platform/gtk/gtk_display.h"

#include <gtk/gtk.h>

#include <mutex>

namespace tsr::platform {

bool OpenGtkDisplay() {
  static std::once_flag once;
  static bool open = false;
  // gtk_init_check may run only once: a failed start cannot be retried.
  std::call_once(once, [] { open = gtk_init_check(nullptr, nullptr); });
  return open;
}

}  // namespace tsr::platform
