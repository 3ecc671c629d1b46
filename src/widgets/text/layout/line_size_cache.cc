/*
 * Remembers the size of each line from the last layout and hands it out again where no edit has
 * reached. Noted edits shrink an untouched prefix and suffix of the text; the next measuring looks
 * up lines inside those two parts among the old entries and measures the others. Each measuring
 * replaces the entries and ends the noted edits.
 */
#include "widgets/text/layout/line_size_cache.h"

#include <algorithm>

#include "widgets/text/layout/text_fit.h"

namespace tsr {
namespace {

// A field missing here would let sizes measured with another style be reused, so a new style field
// that affects measuring has to be added.
bool SameTextStyle(const WidgetTextStyle& a, const WidgetTextStyle& b) {
  return a.color == b.color && a.disabled_color == b.disabled_color &&
         a.outline_size == b.outline_size && a.outline_color == b.outline_color &&
         a.shadow_size == b.shadow_size && a.shadow_color == b.shadow_color &&
         a.shadow_opacity == b.shadow_opacity && a.sharpness == b.sharpness &&
         a.shadow_offset_x == b.shadow_offset_x && a.shadow_offset_y == b.shadow_offset_y &&
         a.style_bits == b.style_bits && a.force_font == b.force_font;
}

}  // namespace

void LineSizeCache::NoteEdit(uint32_t at, uint32_t removed, uint32_t length) {
  if (!edited_) {
    // The text measured last may have changed since without a note: nothing is kept then.
    unchanged_prefix_ = unchanged_suffix_ = length == measured_length_ ? length : 0;
    edited_ = true;
  }
  // Clamping keeps the range inside the text. Replacing 2 units at 4 of 10 gives an end of 6, so
  // at most 4 units stay unchanged on either side.
  at = std::min(at, length);
  const uint32_t end = at + std::min(removed, length - at);
  unchanged_prefix_ = std::min(unchanged_prefix_, at);
  // Counted from the text's end, the suffix stays valid when the edit changes the length.
  unchanged_suffix_ = std::min(unchanged_suffix_, length - end);
}

void LineSizeCache::Forget() {
  // With no entries every lookup fails, even if further edits are noted before the next layout.
  entries_.clear();
  edited_ = false;
}

bool LineSizeCache::MeasuredAlike(const TextLayoutStyle& style, float scale) const {
  if (style.font != font_ || scale != scale_) return false;
  if (style.text_style == nullptr) return !has_text_style_;
  return has_text_style_ && SameTextStyle(*style.text_style, text_style_);
}

WidgetTextSize LineSizeCache::MeasureLines(const TextLayoutStyle& style, std::u16string_view text,
                                           const TextLine* lines, uint32_t count, float size) {
  const float native = style.font != nullptr ? style.font->GetNativeHeight() : 0.0f;
  const float scale = native > 0.0f ? size / native : 0.0f;
  const bool reuse = edited_ && MeasuredAlike(style, scale);
  const auto length = static_cast<uint32_t>(text.size());
  // Where the unchanged end of the text starts, now and in the text measured last.
  const uint32_t suffix = std::min({unchanged_suffix_, length, measured_length_});
  const uint32_t suffix_start = length - suffix;
  const uint32_t old_suffix_start = measured_length_ - suffix;

  // The old lines are in text order, and so are the places looked up in them.
  size_t cursor = 0;
  auto find_old = [&](uint32_t start, uint32_t line_length) -> const Entry* {
    while (cursor < entries_.size() && entries_[cursor].start < start) ++cursor;
    // Start and length must both match: a line feed typed into a line leaves its first half in the
    // prefix, but shorter than the old entry, so it is measured again.
    if (cursor == entries_.size()) return nullptr;
    const Entry& entry = entries_[cursor];
    return entry.start == start && entry.length == line_length ? &entry : nullptr;
  };

  const float spacing = style.line_spacing * scale;
  WidgetTextSize block{0.0f, 0.0f};
  scratch_.clear();
  scratch_.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const TextLine& line = lines[i];
    const auto start = static_cast<uint32_t>(line.text - text.data());
    const Entry* old = nullptr;
    if (reuse && start + line.length <= unchanged_prefix_) {
      old = find_old(start, line.length);
    } else if (reuse && start >= suffix_start) {
      // Moves the start back to its place in the old text. Typing one unit at 4 of "ab\ncd\nef"
      // gives suffix starts 5 now and 4 before, so "ef" at 7 is looked up at 6.
      old = find_old(start - suffix_start + old_suffix_start, line.length);
    }
    const WidgetTextSize measured =
        old != nullptr ? old->size : MeasureTextAt(style, line.text, line.length, scale);
    scratch_.push_back({start, line.length, measured});
    // Summed as MeasureTextLines sums, so that the block is the same to the last bit.
    block.width = std::max(block.width, measured.width);
    block.height += measured.height + spacing;
  }
  // Swapping keeps the storage of both arrays for the next layout.
  entries_.swap(scratch_);
  measured_length_ = length;
  edited_ = false;
  font_ = style.font;
  scale_ = scale;
  has_text_style_ = style.text_style != nullptr;
  // Kept as a copy, so the next comparison sees the values used now, whatever becomes of the
  // caller's style.
  if (has_text_style_) text_style_ = *style.text_style;
  if (count == 0) return {0.0f, 0.0f};
  block.width += style.offset_x;
  block.height += style.offset_y - spacing;
  return block;
}

}  // namespace tsr
