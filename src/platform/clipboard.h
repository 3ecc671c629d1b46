#pragma once
// The clipboard's text. This layer keeps it as a text of the process: nothing outside the
// process sees it.

#include <cstddef>

namespace tsr::platform {

// Puts a copy of `length` bytes of `text` on the clipboard. False when the copy cannot be
// made; the clipboard then holds no text.
bool PutClipboardText(const char* text, size_t length);

// Calls `read` with the clipboard's text (NUL-terminated) and its length while the clipboard
// is held, so the text cannot change meanwhile. False, without calling it, when the clipboard
// holds no text.
using ClipboardReader = void (*)(const char* text, size_t length, void* context);
bool ReadClipboardText(ClipboardReader read, void* context);

}  // namespace tsr::platform
