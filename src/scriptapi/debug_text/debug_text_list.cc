/*
 * Ties listed texts to the life of their list: on destruction each text loses its owner pointer,
 * so one that outlives the list does not later try to leave it.
 */
#include "scriptapi/debug_text/debug_text_list.h"

#include <initializer_list>

#include "scriptapi/debug_text/debug_text.h"

namespace tsr {

DebugTextList* DefaultDebugTextList = nullptr;

DebugTextList::DebugTextList(float font_base_size, float char_width, float line_height)
    : charWidth(char_width), lineHeight(line_height) {
  font.baseSize = font_base_size;
}

DebugTextList::~DebugTextList() {
  for (GenericArray<DebugText*>* entries : {&screenTexts, &worldTexts, &inWorldTexts}) {
    for (DebugText* text : *entries) text->owner = nullptr;
    entries->Clear();
  }
  if (DefaultDebugTextList == this) DefaultDebugTextList = nullptr;
}

}  // namespace tsr
