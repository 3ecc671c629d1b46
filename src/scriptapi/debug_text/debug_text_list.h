#pragma once
// The lists of diagnostic texts the renderer draws each frame: texts at screen positions, texts
// placed in the world, and texts drawn in the world's depth. The script side keeps each list
// sorted in drawing order and adds or removes its own texts; the entries hold no references.
// A world keeps its own list; DefaultDebugTextList serves code that names no world.

#include "system/containers/generic_array.h"

namespace tsr {

class DebugText;

// What the texts measure themselves by: the size the glyph cells were made for.
struct DebugTextFont {
  float baseSize = 0.0f;
};

class DebugTextList {
 public:
  // `char_width` and `line_height` are one character cell at `font_base_size`.
  DebugTextList(float font_base_size, float char_width, float line_height);
  DebugTextList(const DebugTextList&) = delete;
  DebugTextList& operator=(const DebugTextList&) = delete;
  // Texts still listed let go of the list (they point back at it without a count, and stay
  // inert once it is gone); the default list pointer is cleared when it names this list.
  ~DebugTextList();

  GenericArray<DebugText*> screenTexts;
  GenericArray<DebugText*> worldTexts;
  GenericArray<DebugText*> inWorldTexts;
  DebugTextFont font;
  float charWidth = 0.0f;
  float lineHeight = 0.0f;
};

// The list used when no world is given; null until the renderer sets one. Set and read on the
// thread that runs scripts.
extern DebugTextList* DefaultDebugTextList;

}  // namespace tsr
