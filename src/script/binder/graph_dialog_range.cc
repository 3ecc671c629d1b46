#include "script/binder/graph_dialog_range.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tsr {

namespace {

constexpr size_t kNumberBufferSize = 32;

}  // namespace

float ParseFloatOr(const char* text, float fallback) {
  if (text == nullptr || text[0] == '\0') return fallback;
  char* end = nullptr;
  errno = 0;  // an earlier failure must not count against this text
  const double value = std::strtod(text, &end);
  if (errno != 0) {
    errno = 0;
    return fallback;
  }
  if (end == text) return fallback;
  return static_cast<float>(value);
}

void ParseGraphDialogRange(const char* range_text, const char* editor_kind, Vector2* scale,
                           Vector2* offset) {
  scale->x = 1.0f;
  scale->y = 1.0f;
  offset->x = 0.0f;
  offset->y = 0.0f;
  if (editor_kind == nullptr || std::strcmp(editor_kind, "graphDialog") != 0) return;
  if (range_text == nullptr || range_text[0] == '\0') return;
  float* const targets[4] = {&scale->x, &scale->y, &offset->x, &offset->y};
  const float fallbacks[4] = {1.0f, 1.0f, 0.0f, 0.0f};
  char number[kNumberBufferSize];
  size_t length = 0;
  bool too_long = false;
  int which = 0;
  // The terminating NUL ends the last number like a blank.
  for (const char* p = range_text;; ++p) {
    if (*p == ' ' || *p == '\0') {
      number[length] = '\0';
      // An overlong number would have been cut short: it counts as invalid.
      *targets[which] = too_long ? fallbacks[which] : ParseFloatOr(number, fallbacks[which]);
      length = 0;
      too_long = false;
      if (++which == 4 || *p == '\0') return;
    } else if (length + 1 < kNumberBufferSize) {
      number[length++] = *p;
    } else {
      too_long = true;
    }
  }
}

}  // namespace tsr
