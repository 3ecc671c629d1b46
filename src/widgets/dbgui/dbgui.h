#pragma once
// DbgUI: the immediate-mode debug panel. Widgets are told apart by ids taken from a stack that
// callers push and pop around them. This configuration draws nothing: the texts a panel is
// given are recorded so hosts and tests can read them back.
//
//   DbgUI::PushIdInt(row);
//   DbgUI::Text(-1, "%s", label);
//   DbgUI::PopId();

#include <cstdint>
#include <string>
#include <vector>

#include "system/containers/generic_array.h"

namespace tsr {

class DbgUI {
 public:
  struct RecordedText {
    int32_t window;
    std::string text;
  };

  // Pushes (value XOR 0x84222325) * 435, modulo 2^32.
  static void PushIdInt(uint32_t value);
  // Pushes h = h * 37 + byte over the text (bytes taken as signed; null hashes like "").
  static void PushIdString(const char* text);
  // Removes the top id; nothing on an empty stack.
  static void PopId();
  // Process-wide and unguarded: only the script thread touches it.
  static const GenericArray<uint32_t>& GetIdStack();
  static void ClearIdStack();

  // Formats a text into window `window` (-1: the current one).
  static void Text(int32_t window, const char* format, ...) __attribute__((format(printf, 2, 3)));
  static const std::vector<RecordedText>& GetRecordedTexts();
  static void ClearRecordedTexts();
};

}  // namespace tsr
