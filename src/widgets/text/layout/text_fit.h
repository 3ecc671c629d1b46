#pragma once
// Measuring, wrapping and fitting laid-out lines at a font size between a text's minimum and
// desired size.
//
//   BreakUnitTable units(lines, count, style.wrap_mode);
//   FittedTextLines fitted;
//   WidgetTextSize size = FitAndWrap(style, lines, count, {width, height}, &fitted);

#include <cstdint>

#include "widgets/text/layout/text_line.h"

namespace tsr {

// The break units of every line of a text. Layout runs in every layout pass, so the units of
// common texts stay inline (on the caller's stack); a long text spills to the heap instead of
// growing the stack with its length.
class BreakUnitTable {
 public:
  static constexpr uint32_t kInlineUnits = 256;
  static constexpr uint32_t kInlineLines = 32;

  BreakUnitTable(const TextLine* lines, uint32_t line_count, int32_t wrap_mode);

  uint32_t LineCount() const { return ranges_.Count(); }
  const TextLine* UnitsOf(uint32_t line) const { return units_.Data() + ranges_[line].first; }
  uint32_t UnitCountOf(uint32_t line) const { return ranges_[line].count; }

 private:
  struct Range {
    uint32_t first;
    uint32_t count;
  };
  LocalArray<TextLine, kInlineUnits> units_;
  LocalArray<Range, kInlineLines> ranges_;
};

// The size of `length` units at `scale`; (0, 0) without a font.
WidgetTextSize MeasureTextAt(const TextLayoutStyle& style, const char16_t* text, uint32_t length,
                             float scale);

// Wraps the units of each line into lines no wider than `max_width` at font size `size`
// (units are never split: a wider one overflows its own line). Returns the block's size with
// the offset; fills `out` when given.
WidgetTextSize WrapLinesAtSize(const TextLayoutStyle& style, float max_width, int32_t size,
                               const BreakUnitTable& units, FittedTextLines* out);

// The block of `count` lines at `size`, with the offset; (0, 0) for no lines.
WidgetTextSize MeasureTextLines(const TextLayoutStyle& style, const TextLine* lines, uint32_t count,
                                float size);

enum TextFitFlags : uint32_t { kFitWidth = 1, kFitHeight = 2 };

// The size between the minimum and the desired one at which the unwrapped block fits the
// limit on the axes `flags` names (proportionally, not rounded). `out_size` gets the block
// scaled to that size.
float FitFontSize(const TextLayoutStyle& style, const TextLine* lines, uint32_t count,
                  WidgetTextSize limit, uint32_t flags, WidgetTextSize* out_size);
// The same for a block already measured at the desired size.
float FitMeasuredSize(const TextLayoutStyle& style, WidgetTextSize measured, WidgetTextSize limit,
                      uint32_t flags);

// The largest whole size in [minimum, desired] whose wrapped block fits the limit on both
// axes; the layout at the minimum when none fits.
void FitAndWrap(const TextLayoutStyle& style, const TextLine* lines, uint32_t count,
                WidgetTextSize limit, FittedTextLines* out_lines, WidgetTextSize* out_size);

}  // namespace tsr
