/*
 * Edits the UTF-16 texts of the edit boxes and links the boxes to change events and the input
 * manager. Functions that take positions cut them to the text's length, so a caret left over from
 * a longer text ends up at the end.
 */
#include "widgets/text/edit/edit_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/input_manager.h"
#include "system/strings/unicode_string.h"
#include "widgets/core/widget.h"
#include "widgets/events/widget_event.h"

namespace tsr {

UnitRange SelectionOf(uint32_t anchor, uint32_t caret, size_t length) {
  // With anchor 7, caret 3 and a length of 5 the range is [3, 5).
  const auto end = static_cast<uint32_t>(std::min<size_t>(length, UINT32_MAX));
  return {std::min({anchor, caret, end}), std::min(std::max(anchor, caret), end)};
}

std::u16string PrintableUnits(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& unit : out) {
    if (unit < 32 || unit == 127) unit = u' ';
  }
  return out;
}

bool InsertUnits(UnicodeString& text, uint32_t at, std::u16string_view units) {
  if (units.empty()) return true;
  const uint32_t length = text.Length();
  at = std::min(at, length);
  // Summed in 64 bits, so that a huge insertion cannot wrap round and pass the check below.
  const uint64_t needed = uint64_t{length} + units.size() + 1;
  if (needed > UINT32_MAX) return false;
  if (!text.Reserve(static_cast<uint32_t>(needed), length / 2 + 8, true)) return false;
  char16_t* out = text.MakeUnique();
  if (out == nullptr) return false;
  // memmove, as the tail overlaps its new place: two units put at 1 in "abcd" shift three units
  // from 1 to 3.
  std::memmove(out + at + units.size(), out + at, (length - at) * sizeof(char16_t));
  std::memcpy(out + at, units.data(), units.size() * sizeof(char16_t));
  text.SetLength(static_cast<uint32_t>(length + units.size()));
  return true;
}

void EraseUnits(UnicodeString& text, UnitRange range) {
  const uint32_t length = text.Length();
  const uint32_t lo = std::min(range.lo, length);
  const uint32_t hi = std::clamp(range.hi, lo, length);
  if (lo == hi) return;
  char16_t* out = text.MakeUnique();
  if (out == nullptr) return;
  std::memmove(out + lo, out + hi, (length - hi) * sizeof(char16_t));
  text.SetLength(length - (hi - lo));
}

bool RaiseEditChange(Widget& box, uint8_t finished) {
  WidgetEventChange event(&box, 0, 0, finished);
  return box.DispatchEvent(event);
}

void ReleaseKeyboardListener(KeyboardListener* listener) {
  InputManager* input = GetInputManager();
  // A box that has already lost the keyboard to another listener must not remove that one.
  if (input != nullptr && input->GetKeyboardListener() == listener) {
    input->SetKeyboardListener(nullptr);
  }
}

}  // namespace tsr
