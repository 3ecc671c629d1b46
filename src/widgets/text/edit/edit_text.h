#pragma once
// What the single-line and the multi-line edit boxes do alike to their texts: the selection's
// bounds, pasted text made printable, and the keyboard listener given back.
//
//   const UnitRange selected = SelectionOf(anchor, caret, text.size());
//   text.erase(selected.lo, selected.Size());

#include <cstdint>
#include <string>
#include <string_view>

namespace tsr {

class KeyboardListener;
class UnicodeString;
class Widget;

// Units [lo, hi) of a text.
struct UnitRange {
  uint32_t lo;
  uint32_t hi;
  uint32_t Size() const { return hi - lo; }
};

// The units between the anchor and the caret, cut to a text of `length` units.
UnitRange SelectionOf(uint32_t anchor, uint32_t caret, size_t length);

// A copy in which units below 32 and 127 (line feeds too) are spaces: pasted text adds no
// control units.
std::u16string PrintableUnits(std::u16string_view text);

// Inserts `units` at `at` (cut to the text); false when no room could be had. Room grows by half
// the text, so that typing into a long text does not copy it at every key.
bool InsertUnits(UnicodeString& text, uint32_t at, std::u16string_view units);
// Removes `range` (cut to the text).
void EraseUnits(UnicodeString& text, UnitRange range);

// Raises WidgetEventChange for the box; the dispatch's answer.
bool RaiseEditChange(Widget& box, uint8_t finished);

// Removes `listener` from the input manager when it is the current keyboard listener.
void ReleaseKeyboardListener(KeyboardListener* listener);

}  // namespace tsr
