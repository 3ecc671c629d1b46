#include "platform/message_box.h"

#include <cstdio>

namespace tsr::platform {

// Without a window system the message goes where a server's operator reads it.
void ShowErrorMessageBox(const char* text, const char* caption) {
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  std::fflush(stderr);
}

}  // namespace tsr::platform
