#include "visual/debug_text/debug_text_list.h"

namespace tsr {

DebugTextList* DefaultDebugTextList = nullptr;

DebugTextList::DebugTextList(float font_base_size, float char_width, float line_height)
    : charWidth(char_width), lineHeight(line_height) {
  font.baseSize = font_base_size;
}

}  // namespace tsr
