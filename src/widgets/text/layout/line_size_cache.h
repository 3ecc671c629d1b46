#pragma once
// The sizes of a text's lines as a layout measured them, kept across edits made in place: the
// next layout measures again only the lines an edit touched. Edits are noted before they are
// made; a layout after no noted edit measures every line, as a font may have changed.
//
//   cache.NoteEdit(caret, 0, text.Length());  // then the typed unit goes in at the caret
//   const WidgetTextSize block = cache.MeasureLines(style, text.sv(), lines, count, size);

#include <cstdint>
#include <string_view>
#include <vector>

#include "widgets/text/layout/text_line.h"

namespace tsr {

class LineSizeCache {
 public:
  // `removed` units at `at` of a text of `length` units are about to be replaced.
  void NoteEdit(uint32_t at, uint32_t removed, uint32_t length);
  // The text changed in a way nobody noted: no size is taken from before.
  void Forget();

  // MeasureTextLines(style, lines, count, size) with the same result, for lines pointing into
  // `text`. After noted edits, a line lying wholly before or after every edited range takes the
  // size measured for it last.
  WidgetTextSize MeasureLines(const TextLayoutStyle& style, std::u16string_view text,
                              const TextLine* lines, uint32_t count, float size);

 private:
  struct Entry {
    uint32_t start;
    uint32_t length;
    WidgetTextSize size;
  };
  // The sizes measured last were measured the same way.
  bool MeasuredAlike(const TextLayoutStyle& style, float scale) const;

  std::vector<Entry> entries_;
  std::vector<Entry> scratch_;
  uint32_t measured_length_ = 0;
  // Units at the start and at the end of the text no edit has touched since the measuring.
  uint32_t unchanged_prefix_ = 0;
  uint32_t unchanged_suffix_ = 0;
  bool edited_ = false;
  WidgetFont* font_ = nullptr;
  WidgetTextStyle text_style_;
  bool has_text_style_ = false;
  float scale_ = 0.0f;
};

}  // namespace tsr
