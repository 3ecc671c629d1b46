#pragma once
// The segments of a marked-up text: pieces that share one font-properties record, one scale and
// one set of flags, built run by run from the markup scanner's passes. Text segments hold their
// characters as 32-bit code points in a string that copies of the segment share.
//
//   SegmentBuilder builder(widget_font, widget_flags, manager);
//   RichTextWidget::ParseMarkup(widget, widget_flags, GetRichTextTagHandler(), text, literal,
//                               builder);
//   const SegmentList& segments = builder.GetSegments();

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "system/core/ref_count.h"
#include "widgets/core/widget_flags.h"
#include "widgets/draw/font_properties.h"
#include "widgets/imageset/image_set.h"
#include "widgets/text/rich/markup_scanner.h"

namespace tsr {

class WidgetManager;

enum SegmentFlags : uint32_t {
  kSegmentParagraphStart = 0x1,
  kSegmentParagraphEnd = 0x2,
  kSegmentWordStart = 0x4,
  kSegmentBreakAfter = 0x8,
  kSegmentStacked = 0x10,
  kSegmentStackRight = 0x20,
  kSegmentStackCenter = 0x40,
};

using UcsString = std::vector<uint32_t>;

class Segment {
 public:
  virtual ~Segment() = default;
  virtual bool IsImage() const = 0;
  // The width the segment advances the pen by on its line: 0 while stacked.
  virtual float GetWidth() const = 0;

  uint32_t line = 0;
  float x = 0.0f;
  float y = 0.0f;
  uint32_t flags = 0;
  float scale = 1.0f;
  bool visible = true;
  bool colour_override = false;
  float min_width = 0.0f;
};

class TextSegment : public Segment {
 public:
  TextSegment() : text(std::make_shared<UcsString>()) {}
  bool IsImage() const override { return false; }
  float GetWidth() const override;
  // The code points to change: copies of a segment share them until one writes.
  UcsString& MutableText();

  std::shared_ptr<UcsString> text;
  FontProperties font;
  float width = 0.0f;
  // The widget font's native size over this segment's font's; 0 measures and draws nothing.
  float font_ratio = 0.0f;
};

// An image of an image set inline in the text, sized to the line's font size.
class ImageSegment : public Segment {
 public:
  bool IsImage() const override { return true; }
  float GetWidth() const override;

  RefPtr<ImageSet> image_set;
  int32_t image_index = -1;
  // The entry's size in the set, which the layout scales to the font size.
  float entry_width = 0.0f;
  float entry_height = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  MarkupShadow shadow;
  // The tag gave the shadow; without one the widget's image shadow is drawn.
  bool own_shadow = false;
  uint32_t colour = 0xFFFFFFFF;
  // The fraction of the width by which the drawn image and its shadow grow on each side.
  float margin = 0.0f;
};

using SegmentList = std::vector<std::shared_ptr<Segment>>;

// A copy of every segment; text copies share their code points with the originals.
void CloneSegments(const SegmentList& from, SegmentList& out);
std::shared_ptr<Segment> CloneSegment(const Segment& segment);

// The code points that measure and draw: a segment's closing line feed only ends its line.
inline uint32_t ShownLength(const uint32_t* codes, uint32_t count) {
  return count > 0 && codes[count - 1] == u'\n' ? count - 1 : count;
}

// The largest code point; surrogates are no characters either.
inline constexpr uint32_t kMaxCodePoint = 0x10FFFF;
// The flag bits of a segment that say how its line is aligned.
inline constexpr uint32_t kAlignmentBits = WidgetFlags::CENTER | WidgetFlags::RALIGN;
bool IsValidCodePoint(uint32_t code);

// 0xAARRGGBB with red, green and blue decoded from sRGB to linear; alpha kept.
uint32_t SrgbToLinearColour(uint32_t colour);

class SegmentBuilder : public MarkupSink {
 public:
  SegmentBuilder(const FontProperties& widget_font, uint32_t widget_flags, WidgetManager* manager)
      : widget_font_(widget_font), widget_flags_(widget_flags), manager_(manager) {}

  // Images one text shows at most: each may read an image set file.
  static constexpr uint32_t kMaxImages = 1024;

  void BuildRun(std::u16string_view text, const MarkupTagList& stack, bool closing) override;
  const SegmentList& GetSegments() const { return segments_; }

 private:
  std::shared_ptr<ImageSegment> NewImage(const RichTextStyle& style, uint32_t flags);
  std::shared_ptr<TextSegment> NewSegment(uint32_t flags);
  void ApplyOverrides(TextSegment& segment, const RichTextStyle& style);
  void EndOfClosingPass(const MarkupTagList& stack, const RichTextStyle& style);

  const FontProperties& widget_font_;
  uint32_t widget_flags_;
  WidgetManager* manager_;
  SegmentList segments_;
  Segment* recent_ = nullptr;
  uint32_t images_ = 0;
  // The image sets looked up so far by name, found or not: each is read once a parse.
  std::vector<std::pair<std::string, RefPtr<ImageSet>>> image_sets_;
};

}  // namespace tsr
