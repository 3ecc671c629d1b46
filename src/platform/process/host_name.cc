#include "platform/process/host_name.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>

namespace tsr::platform {

bool GetHostName(char* buffer, size_t capacity) {
  if (buffer == nullptr || capacity == 0) return false;
  // gethostname may leave a name that fills the buffer unterminated; read into
  // room for the longest name the system allows and measure it there.
  char name[HOST_NAME_MAX + 2] = {};
  bool read = gethostname(name, sizeof(name) - 1) == 0;
  size_t length = read ? std::strlen(name) : 0;
  if (!read || length >= capacity) {
    buffer[0] = '\0';
    return false;
  }
  std::memcpy(buffer, name, length + 1);
  return true;
}

}  // namespace tsr::platform
