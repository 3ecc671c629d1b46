/*
 * Turns lines of text into a block size and, where wrapping is wanted, into new lines. Break units
 * are split once per text, then joined greedily at a given font size. One way of fitting measures
 * the unwrapped block once and scales the size in proportion; the other wraps at several whole
 * sizes and keeps the largest that fits. Resulting lines point into the caller's text, which must
 * outlive them.
 */
#include "widgets/text/layout/text_fit.h"

#include <algorithm>

#include "widgets/text/layout/text_split.h"

namespace tsr {
namespace {

// Size 24 with a native height of 32 gives 0.75. Without a font or a usable height the scale is 0,
// which avoids the division.
float ScaleAt(const TextLayoutStyle& style, float size) {
  const float native = style.font != nullptr ? style.font->GetNativeHeight() : 0.0f;
  return native > 0.0f ? size / native : 0.0f;
}

// Copies the lines alone; the font size of the target has to be set separately.
void CopyLines(const FittedTextLines& from, FittedTextLines& to) {
  to.lines.Clear();
  to.lines.Grow(from.lines.Count());
  for (const TextLine& line : from.lines) to.lines.Push(line);
}

// Appends the wrapped form of one input line; returns its height contribution and widens
// `block_width` to the widest wrapped line.
float WrapOneLine(const TextLayoutStyle& style, const TextLine* units, uint32_t unit_count,
                  float max_width, float scale, float space_width, float& block_width,
                  FittedTextLines* out) {
  const bool word_mode = style.wrap_mode == kWordWrap;
  const float spacing = style.line_spacing * scale;
  float height = 0.0f;
  // The line starts empty at the first unit's text and grows by length only, so joined units must
  // lie next to each other in the text.
  TextLine current{units[0].text, 0};
  float width = 0.0f;
  float unit_height = 0.0f;
  uint32_t separators = 0;
  for (uint32_t i = 0; i < unit_count; ++i) {
    const TextLine& unit = units[i];
    const WidgetTextSize measured = MeasureTextAt(style, unit.text, unit.length, scale);
    unit_height = measured.height;
    // With a limit of 100, a space of 5 and three words of 40, the candidates are 40, 85 and 130:
    // the third word starts a new line and the block width is 85.
    const float candidate = width + measured.width + static_cast<float>(separators) * space_width;
    // In word mode the first word is taken even when it is too wide, so no empty line is pushed
    // before it.
    if (candidate <= max_width || (word_mode && separators == 0)) {
      // The one space dropped between word units is counted back into the line.
      current.length += separators + unit.length;
      width = candidate;
    } else {
      if (out != nullptr) out->lines.Push(current);
      // Each break adds the height of one line; the return adds that of the last.
      height += spacing + measured.height;
      block_width = std::max(block_width, width);
      current = unit;
      width = measured.width;
    }
    if (word_mode) separators = 1;
  }
  // The loop pushes a line only when the next one begins, so the last is still pending here.
  if (out != nullptr) out->lines.Push(current);
  block_width = std::max(block_width, width);
  return height + spacing + unit_height;
}

}  // namespace

BreakUnitTable::BreakUnitTable(const TextLine* lines, uint32_t line_count, int32_t wrap_mode) {
  uint32_t total = 0;
  ranges_.Grow(line_count);
  for (uint32_t i = 0; i < line_count; ++i) {
    // This first pass only counts. Lines with 3, 0 and 2 units get the ranges {0, 3}, {3, 0} and
    // {3, 2}, and the total gives the room needed for the second pass.
    const uint32_t count = SplitBreakUnits(lines[i], wrap_mode, nullptr);
    ranges_.Push({total, count});
    total += count;
  }
  units_.Grow(total);
  for (uint32_t i = 0; i < line_count; ++i) {
    // Room for the line's units is pushed first, then filled in place.
    for (uint32_t k = 0; k < ranges_[i].count; ++k) units_.Push({nullptr, 0});
    // The address is taken after the pushes, since growing the array may move its storage.
    SplitBreakUnits(lines[i], wrap_mode, units_.Data() + ranges_[i].first);
  }
}

WidgetTextSize MeasureTextAt(const TextLayoutStyle& style, const char16_t* text, uint32_t length,
                             float scale) {
  WidgetTextSize size{0.0f, 0.0f};
  if (style.font == nullptr) return size;
  style.font->MeasureTextWide(text, static_cast<int32_t>(length), size, scale, style.text_style);
  return size;
}

WidgetTextSize WrapLinesAtSize(const TextLayoutStyle& style, float max_width, int32_t size,
                               const BreakUnitTable& units, FittedTextLines* out) {
  if (out != nullptr) out->lines.Clear();
  const float scale = ScaleAt(style, static_cast<float>(size));
  const WidgetTextSize space = MeasureTextAt(style, u" ", 1, scale);
  const float spacing = style.line_spacing * scale;
  WidgetTextSize block{0.0f, 0.0f};
  for (uint32_t line = 0; line < units.LineCount(); ++line) {
    const uint32_t unit_count = units.UnitCountOf(line);
    // An empty line has no unit to measure, so it takes the height of a space and keeps its place
    // in the output as a line of length 0.
    if (unit_count == 0) {
      if (out != nullptr) out->lines.Push({nullptr, 0});
      block.height += space.height + spacing;
      continue;
    }
    block.height += WrapOneLine(style, units.UnitsOf(line), unit_count, max_width, scale,
                                space.width, block.width, out);
  }
  block.width += style.offset_x;
  // Spacing belongs between lines only, so the one added after the last is taken back: three lines
  // of 20 with spacing 2 make 66 - 2 = 64.
  block.height += style.offset_y - spacing;
  return block;
}

WidgetTextSize MeasureTextLines(const TextLayoutStyle& style, const TextLine* lines, uint32_t count,
                                float size) {
  // Returning early keeps the offset and the negative spacing out of an empty block.
  if (count == 0) return {0.0f, 0.0f};
  const float scale = ScaleAt(style, size);
  const float spacing = style.line_spacing * scale;
  WidgetTextSize block{0.0f, 0.0f};
  for (uint32_t i = 0; i < count; ++i) {
    const WidgetTextSize measured = MeasureTextAt(style, lines[i].text, lines[i].length, scale);
    block.width = std::max(block.width, measured.width);
    block.height += measured.height + spacing;
  }
  block.width += style.offset_x;
  block.height += style.offset_y - spacing;
  return block;
}

float FitMeasuredSize(const TextLayoutStyle& style, WidgetTextSize measured, WidgetTextSize limit,
                      uint32_t flags) {
  const int32_t minimum = ClampFontSize(style.min_size);
  const float desired = static_cast<float>(ClampFontSize(style.desired_size));
  // Nothing to choose when both bounds are equal, and no ratio can be formed from an empty block.
  // The negated test also catches NaN.
  if (ClampFontSize(style.desired_size) == minimum || !(measured.width > 0.0f) ||
      !(measured.height > 0.0f)) {
    return desired;
  }
  // An axis not named in the flags yields the desired size and so sets no limit.
  const float by_width =
      (flags & kFitWidth) != 0 ? limit.width / measured.width * desired : desired;
  const float by_height =
      (flags & kFitHeight) != 0 ? limit.height / measured.height * desired : desired;
  // A 200 by 50 block at size 40, limited to 100 by 50 on both axes, gives 20 and 40, so 20 is
  // chosen. A minimum of 24 would win over that, even though the block then overflows.
  return std::max(static_cast<float>(minimum), std::min({by_width, by_height, desired}));
}

float FitFontSize(const TextLayoutStyle& style, const TextLine* lines, uint32_t count,
                  WidgetTextSize limit, uint32_t flags, WidgetTextSize* out_size) {
  const float desired = static_cast<float>(ClampFontSize(style.desired_size));
  const WidgetTextSize measured = MeasureTextLines(style, lines, count, desired);
  const float result = FitMeasuredSize(style, measured, limit, flags);
  // The block measured at the desired size, scaled: not measured again. At the desired size
  // itself (a desired size of 0 among them, which nothing scales from) it is the measured block.
  if (out_size != nullptr) {
    *out_size =
        result == desired || !(desired > 0.0f)
            ? measured
            : WidgetTextSize{result / desired * measured.width, result / desired * measured.height};
  }
  return result;
}

void FitAndWrap(const TextLayoutStyle& style, const TextLine* lines, uint32_t count,
                WidgetTextSize limit, FittedTextLines* out_lines, WidgetTextSize* out_size) {
  // Where a line may break does not depend on the font size, so one table serves every attempt.
  const BreakUnitTable units(lines, count, style.wrap_mode);
  const int32_t minimum = ClampFontSize(style.min_size);
  FittedTextLines best_lines;
  // The layout at the minimum is the fallback and is not checked against the limit. It also stands
  // when the desired size is below the minimum, as the loop then never runs.
  WidgetTextSize best = WrapLinesAtSize(style, limit.width, minimum, units, &best_lines);
  int32_t chosen = minimum;
  FittedTextLines scratch;
  // Whole sizes only: at most about log2(desired - minimum + 1) + 2 layouts. The bounds are
  // clamped and the search runs in 64 bits, so no step can overflow.
  int64_t low = minimum;
  int64_t high = ClampFontSize(style.desired_size);
  while (low <= high) {
    // From 10 to 40 the first attempt is 25; if it is too large 17 follows, otherwise 33. The
    // search relies on larger sizes not fitting once a smaller one fails.
    const auto mid = static_cast<int32_t>((low + high) / 2);
    const WidgetTextSize wrapped = WrapLinesAtSize(style, limit.width, mid, units, &scratch);
    // Width is checked although the lines were wrapped to it, because a single wide unit or the
    // offset can still exceed it.
    if (wrapped.width > limit.width || wrapped.height > limit.height) {
      high = int64_t{mid} - 1;
      continue;
    }
    // The next attempt overwrites the scratch lines, so a fitting layout has to be copied out now.
    CopyLines(scratch, best_lines);
    best = wrapped;
    chosen = mid;
    low = int64_t{mid} + 1;
  }
  if (out_size != nullptr) *out_size = best;
  if (out_lines != nullptr) {
    CopyLines(best_lines, *out_lines);
    out_lines->font_size = static_cast<float>(chosen);
  }
}

}  // namespace tsr
