#include "script/serializer/object_toc.h"

#include <cstring>

namespace tsr {

const char* FormatTypeTag(uint32_t type_tag) {
  // Five results of five bytes each fit; callers may hold the latest five at once (one log line
  // formats two tags).
  static char buffer[32];
  static uint32_t position = 0;
  if (position > 24) position = 0;
  char* text = buffer + position;
  position += 5;
  if (type_tag == 0) {
    std::memcpy(text, "    ", 5);
    return text;
  }
  for (uint32_t i = 0; i < 4; ++i) text[i] = static_cast<char>((type_tag >> (8 * i)) & 0xFF);
  text[4] = '\0';
  return text;
}

}  // namespace tsr
