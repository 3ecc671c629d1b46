/*
 * Keeps the default debug text list and one hook that is called whenever a list is destroyed.
 */
#include "visual/debug_text/debug_text_list.h"

namespace tsr {

DebugTextList* DefaultDebugTextList = nullptr;

namespace {
DebugTextListReleaseHook g_release_hook = nullptr;
}  // namespace

void SetDebugTextListReleaseHook(DebugTextListReleaseHook hook) {
  g_release_hook = hook;
}

DebugTextList::DebugTextList(float font_base_size, float char_width, float line_height)
    : charWidth(char_width), lineHeight(line_height) {
  font.baseSize = font_base_size;
}

DebugTextList::~DebugTextList() {
  // Runs first, while the list's members and the default pointer are still intact.
  if (g_release_hook != nullptr) g_release_hook(this);
  if (DefaultDebugTextList == this) DefaultDebugTextList = nullptr;
}

}  // namespace tsr
