#pragma once
// Text exchange through the clipboard, as the script API offers it.

#include <cstdint>

namespace tsr {

// Puts a copy of `text` (null is the empty text) on the clipboard. 1 when it was
// set, 0 when the clipboard is unavailable.
int32_t SetClipboardText(const char* text);
// The clipboard's text, or the empty text when it holds none or its text takes
// kClipboardBlockLimit bytes or more with the NUL. The result stays valid until
// the next call.
const char* GetClipboardText();
inline constexpr uint64_t kClipboardBlockLimit = 1048576;

}  // namespace tsr
