#pragma once
// The layout of rich-text segments: words measured once, then whole-size passes of a binary
// search for the largest font size between the minimum and the desired one at which the text
// fits; lines wrapped (WRAP_TEXT), stacked, trimmed at their ends, aligned, centred vertically,
// and the visible range worked out. Positions are in widget units, relative to the widget's
// rectangle.
//
//   RichTextLayout layout;
//   int32_t last_line = layout.Relayout(style, parsed_segments, {width, height});
//   for (const Segment* segment : layout.GetLine(0)) ...

#include <cstdint>
#include <string_view>
#include <vector>

#include "system/math/math_types.h"
#include "widgets/text/rich/rich_text_segment.h"

namespace tsr {

// What the layout reads of its widget.
struct RichLayoutStyle {
  WidgetFont* font = nullptr;
  const WidgetTextStyle* text_style = nullptr;
  float offset_x = 0.0f;
  float offset_y = 0.0f;
  float line_spacing = 0.0f;
  int32_t desired_size = 0;
  int32_t min_size = 0;
  // CENTER, VCENTER, RALIGN and WRAP_TEXT count.
  uint32_t widget_flags = 0;
  int32_t wrap_mode = 0;
};

// One fitted layout of a segment list.
struct FittedSegments {
  SegmentList segments;
  float widest = 0.0f;  // the widest line + 1
  float height = 0.0f;
  int32_t font_size = 0;
  // The last line's index and the pen where the last pass left them.
  int32_t line_counter = 0;
  Vector2 pen{0.0f, 0.0f};
};

// Lays copies of `segments` out at the largest whole font size that fits `max_size`; the
// minimum size when none does.
FittedSegments FitAndLayout(const RichLayoutStyle& style, const SegmentList& segments,
                            Vector2 max_size);

class RichTextLayout {
 public:
  // A line whose segments disagree in alignment is logged; at most this many lines a layout.
  static constexpr int32_t kMaxAlignmentLogs = 8;

  // Lays out copies of the parsed segments in a box of `size`; the number of lines - 1. A box
  // narrower or lower than 1, or no font, changes nothing and gives 0.
  int32_t Relayout(const RichLayoutStyle& style, const SegmentList& parsed, Vector2 size);
  // The laid-out segments become the parsed ones, not yet positioned.
  void Reset(const SegmentList& parsed);
  void Clear();

  uint32_t GetLineCount() const { return static_cast<uint32_t>(lines_.size()); }
  const std::vector<Segment*>& GetLine(uint32_t line) const { return lines_[line]; }
  const std::vector<Segment*>& GetTextSegments() const { return text_segments_; }
  const std::vector<Segment*>& GetImageSegments() const { return image_segments_; }
  bool IsEmpty() const { return text_segments_.empty() && image_segments_.empty(); }
  // The chosen font size over the widget font's native size.
  float GetScale() const { return scale_; }
  float GetContentHeight() const { return content_height_; }
  uint32_t GetFirstVisibleText() const { return first_visible_text_; }
  uint32_t GetLastVisibleText() const { return last_visible_text_; }
  uint32_t GetFirstVisibleImage() const { return first_visible_image_; }
  uint32_t GetLastVisibleImage() const { return last_visible_image_; }

  // Shows or hides the segments of lines [from, to); a bound at or past the line count (a
  // negative one too) is the line count, and reversed bounds are swapped.
  void SetLinesVisibility(int32_t from, int32_t to, bool visible);
  // Hides what lies right of `fraction` of the line's room and cuts the segment under it in
  // proportion to its code points, then appends `suffix` (UTF-8).
  void ElideLine(int32_t line, float fraction, std::string_view suffix, float width,
                 float offset_x);

 private:
  void Collect(const RichLayoutStyle& style, Vector2 size, int32_t& counter, Vector2& pen);
  void MeasureSegmentWidths(const RichLayoutStyle& style);
  void TrimLineEnds(const RichLayoutStyle& style);
  void CheckAlignment(const RichLayoutStyle& style, float width);
  void UpdateVisibleRange(const RichLayoutStyle& style, float height);

  std::vector<std::vector<Segment*>> lines_;
  std::vector<Segment*> text_segments_;
  std::vector<Segment*> image_segments_;
  SegmentList segments_;  // owns the laid-out segments
  uint32_t first_visible_text_ = 0;
  uint32_t last_visible_text_ = 0;
  uint32_t first_visible_image_ = 0;
  uint32_t last_visible_image_ = 0;
  float content_height_ = 0.0f;
  float scale_ = 1.0f;
};

}  // namespace tsr
