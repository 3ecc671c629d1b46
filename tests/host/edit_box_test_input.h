#pragma once
// What the edit box tests share: the change events a box raises, the clipboard's text, and
// typing and key presses through the host as a window delivers them.

#include <initializer_list>
#include <string>
#include <vector>

#include "host/ui_host.h"
#include "platform/clipboard.h"
#include "widgets/events/widget_event.h"
#include "widgets/events/widget_event_handler.h"

namespace tsr::test {

// The change events of a box (their finished flags); takes the key presses of `refused`.
class EditEvents : public WidgetEventHandler {
 public:
  bool OnEvent(WidgetEvent& event) override {
    if (event.IsA(WidgetEventChange::kClassHash)) {
      changes.push_back(static_cast<WidgetEventChange&>(event).finished);
    } else if (event.IsA(WidgetEventKeyPress::kClassHash)) {
      return static_cast<WidgetEventKeyPress&>(event).code == refused;
    }
    return false;
  }
  std::vector<int> changes;
  uint32_t refused = 0;
};

inline std::string ClipboardText() {
  std::string text = "(none)";
  platform::ReadClipboardText(
      [](const char* bytes, size_t length, void* context) {
        static_cast<std::string*>(context)->assign(bytes, length);
      },
      &text);
  return text;
}

inline void Type(UiHost& ui, const char* text) {
  for (const char* c = text; *c != '\0'; ++c) ui.OnChar(static_cast<unsigned char>(*c));
}

// The key pressed and released with the modifier keys held.
inline void Press(UiHost& ui, uint32_t key, std::initializer_list<uint32_t> modifiers = {}) {
  for (uint32_t m : modifiers) ui.OnKey(m, true);
  ui.OnKey(key, true);
  ui.OnKey(key, false);
  for (uint32_t m : modifiers) ui.OnKey(m, false);
}

// A left click at (x, y), the pointer moved there first.
inline void Click(UiHost& ui, int x, int y) {
  ui.OnMouseMove(x, y);
  ui.OnMouseButton(platform::kUiMouseLeft, true, x, y);
  ui.OnMouseButton(platform::kUiMouseLeft, false, x, y);
}

}  // namespace tsr::test
