/*
 * Turns the runs and open tags that the markup scanner delivers into a flat list of text and image
 * segments. A run folds its tags into one style and appends at most one segment made from it. The
 * newest segment stays reachable through recent_, because its word, paragraph and stacking flags
 * may be settled only by the run or closing pass that follows, so runs must come in text order.
 */
#include "widgets/text/rich/rich_text_segment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "system/resources/resource_name.h"
#include "widgets/core/widget_flags.h"
#include "widgets/imageset/image_set_loader.h"
#include "widgets/manager/widget_manager.h"

namespace tsr {
namespace {

// Tag kinds are bit numbers: 0x780 is bits 7 to 10, and 0x4780 adds bit 14. Renumbering the kinds
// means changing both masks.
constexpr uint32_t kParagraphKindBits = 0x780;  // p, h, h1, h2
constexpr uint32_t kAlignedKindBits = 0x4780;   // the same and "flags"

bool Has(const RichTextStyle& style, int32_t kind) {
  return (style.flags & (1u << kind)) != 0;
}

bool InnermostIs(const MarkupTagList& stack, int32_t kind) {
  return !stack.empty() && stack.back()->GetKind() == kind;
}

// Marks every open paragraph or header not yet started; true when one was.
bool StartParagraphs(const MarkupTagList& stack) {
  bool started = false;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    bool* flag = (*it)->StartedFlag();
    // Tags without a flag are no paragraphs. Since the flag is set below, only the first call for
    // a paragraph reports it; a later bold word inside it finds the flag set.
    if (flag == nullptr || *flag) continue;
    *flag = true;
    started = true;
  }
  return started;
}

uint32_t DecodeChannel(uint32_t colour, int shift) {
  // Channel 128 is 0.502 of full scale, decodes to about 0.216 and comes back as 55, in its own
  // bit position so that the channels can be joined with OR.
  const double c = static_cast<double>((colour >> shift) & 0xFF) / 255.0;
  const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  return static_cast<uint32_t>(std::lround(linear * 255.0)) << shift;
}

// "0x41 0x1F600 ": the numbers a "ucs" tag wrote.
void AppendUcsText(const std::u16string& text, UcsString& out) {
  std::string number;
  // Runs one step past the end, so that a last number without a space after it is still read.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != u' ') {
      number.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
      continue;
    }
    unsigned long value = 0;
    // Any 32-bit value would scan: only characters are kept.
    if (!number.empty() && std::sscanf(number.c_str(), "%lx", &value) == 1 && value != 0 &&
        value <= kMaxCodePoint && IsValidCodePoint(static_cast<uint32_t>(value))) {
      out.push_back(static_cast<uint32_t>(value));
    }
    number.clear();
  }
}

}  // namespace

bool IsValidCodePoint(uint32_t code) {
  return code <= kMaxCodePoint && (code < 0xD800 || code > 0xDFFF);
}

float TextSegment::GetWidth() const {
  return (flags & kSegmentStacked) != 0 ? 0.0f : std::max(width, min_width);
}

UcsString& TextSegment::MutableText() {
  // A shared string is copied before the write, so the change stays out of other segments. Code
  // that writes through text directly, as the builder does, must hold the only reference.
  if (text.use_count() > 1) text = std::make_shared<UcsString>(*text);
  return *text;
}

float ImageSegment::GetWidth() const {
  if ((flags & kSegmentStacked) != 0) return 0.0f;
  // The margin comes off on both sides: width 100 with margin 0.1 advances the pen by 80, less
  // than the drawn width.
  return std::max(min_width, width) - 2.0f * margin * width;
}

std::shared_ptr<Segment> CloneSegment(const Segment& segment) {
  if (segment.IsImage()) {
    return std::make_shared<ImageSegment>(static_cast<const ImageSegment&>(segment));
  }
  return std::make_shared<TextSegment>(static_cast<const TextSegment&>(segment));
}

void CloneSegments(const SegmentList& from, SegmentList& out) {
  out.clear();
  out.reserve(from.size());
  for (const std::shared_ptr<Segment>& segment : from) out.push_back(CloneSegment(*segment));
}

uint32_t SrgbToLinearColour(uint32_t colour) {
  return (colour & 0xFF000000u) | DecodeChannel(colour, 16) | DecodeChannel(colour, 8) |
         DecodeChannel(colour, 0);
}

// font_ratio keeps its 0 here, which is what makes a line break take no room; BuildRun sets it to
// 1 for text.
std::shared_ptr<TextSegment> SegmentBuilder::NewSegment(uint32_t flags) {
  auto segment = std::make_shared<TextSegment>();
  segment->font = widget_font_;
  segment->flags = flags;
  return segment;
}

void SegmentBuilder::BuildRun(std::u16string_view text, const MarkupTagList& stack, bool closing) {
  RichTextStyle style;
  FoldTagStack(stack, style);
  // An open paragraph, header or flags tag replaces the widget's centre and right bits with its
  // own. style.alignment is added whole, since it also carries the stacking bit that
  // EndOfClosingPass tests.
  const uint32_t source = (style.flags & kAlignedKindBits) != 0 ? style.alignment : widget_flags_;
  const uint32_t base_flags = (source & kAlignmentBits) | style.alignment;

  std::shared_ptr<Segment> image;
  std::shared_ptr<TextSegment> segment;
  const bool image_run = Has(style, kMarkupImage) && InnermostIs(stack, kMarkupImage);
  if (image_run) {
    // The run's text is not shown; the tag's closing pass places its image.
    if (closing) image = NewImage(style, base_flags);
  } else if (Has(style, kMarkupBreak)) {
    segment = NewSegment(base_flags);
    segment->text->push_back(u'\n');
  } else if (!text.empty() || (!style.text.empty() && (InnermostIs(stack, kMarkupText) ||
                                                       InnermostIs(stack, kMarkupUnicode)))) {
    segment = NewSegment(base_flags);
    // Nested headers multiply their scales: the product is held to one header's range.
    segment->scale = std::clamp(style.font_scale, kMinHeaderScale, kMaxHeaderScale);
    segment->font_ratio = 1.0f;
    if (recent_ == nullptr || (recent_->flags & kSegmentBreakAfter) != 0) {
      segment->flags |= kSegmentWordStart;
    } else if (!text.empty() && (text[0] == u' ' || text[0] == u'\t')) {
      // A leading blank lets the line break before this run. With no blank on either side the two
      // runs stay one word, as when only half of a word is bold.
      recent_->flags |= kSegmentBreakAfter;
      segment->flags |= kSegmentWordStart;
    }
    // Each UTF-16 unit is one code point: the drawing joins surrogate pairs.
    segment->text->assign(text.begin(), text.end());
    // Must follow the assignment, because tag characters are appended to the run's own, and
    // precede the check for a closing blank, which has to see them.
    ApplyOverrides(*segment, style);
    // Only the first segment of a paragraph starts a line: later runs inside it (a bold word)
    // continue the paragraph's line.
    if ((style.flags & kParagraphKindBits) != 0 && StartParagraphs(stack)) {
      segment->flags |= kSegmentParagraphStart;
    }
    const UcsString& codes = *segment->text;
    if (!codes.empty() && (codes.back() == u' ' || codes.back() == u'\t')) {
      segment->flags |= kSegmentBreakAfter;
    }
  }
  if (segment) image = std::move(segment);
  if (image) {
    recent_ = image.get();
    segments_.push_back(std::move(image));
  }
  // Comes after the append, so the closing flags land on this run's own segment if it made one.
  if (closing && !stack.empty()) EndOfClosingPass(stack, style);
}

std::shared_ptr<ImageSegment> SegmentBuilder::NewImage(const RichTextStyle& style, uint32_t flags) {
  if (images_ >= kMaxImages || style.image_set.empty()) return nullptr;
  ++images_;
  auto found = std::find_if(image_sets_.begin(), image_sets_.end(),
                            [&](const auto& entry) { return entry.first == style.image_set; });
  if (found == image_sets_.end()) {
    ResourceName name;
    ResourceNameFromText(name, style.image_set.c_str());
    image_sets_.emplace_back(style.image_set, LoadImageSetResource(name));
    // Appending may reallocate the list and invalidate found, so it is taken anew.
    found = image_sets_.end() - 1;
  }
  const ImageSet* set = found->second.Get();
  const int32_t index = set != nullptr ? set->FindImage(style.image_name.c_str()) : -1;
  const ImageSetEntry* entry = set != nullptr ? set->GetEntry(index) : nullptr;
  if (entry == nullptr) return nullptr;
  auto image = std::make_shared<ImageSegment>();
  // An image is a word of its own, with a possible line break on either side. The segment before
  // it gets its break flag only once the image is known to exist.
  image->flags = flags | kSegmentWordStart | kSegmentBreakAfter;
  image->scale = style.image_scale;
  image->image_set = found->second;
  image->image_index = index;
  image->entry_width = entry->width;
  image->entry_height = entry->height;
  image->shadow = style.image_shadow;
  image->own_shadow = (style.flags & (1u << (kMarkupImageShadow % 32))) != 0;
  if (Has(style, kMarkupColor)) {
    image->colour = SrgbToLinearColour(style.colour);
    image->colour_override = true;
  }
  if (recent_ != nullptr) recent_->flags |= kSegmentBreakAfter;
  return image;
}

// Changes only what an open tag sets; the rest stays as copied from the widget's font. A bold or
// italic value of 0 clears the bit, so a tag can also switch the style off.
void SegmentBuilder::ApplyOverrides(TextSegment& segment, const RichTextStyle& style) {
  WidgetTextStyle& font = segment.font.style;
  if (Has(style, kMarkupBold)) {
    font.style_bits =
        static_cast<uint8_t>((font.style_bits & ~kTextBold) | (style.bold != 0 ? kTextBold : 0));
  }
  if (Has(style, kMarkupItalic)) {
    font.style_bits = static_cast<uint8_t>((font.style_bits & ~kTextItalic) |
                                           (style.italic != 0 ? kTextItalic : 0));
  }
  if (Has(style, kMarkupShadow)) {
    font.shadow_color = style.shadow.colour;
    font.shadow_offset_x = style.shadow.offset_x;
    font.shadow_offset_y = style.shadow.offset_y;
    font.shadow_size = style.shadow.size;
    font.shadow_opacity = style.shadow.opacity;
  }
  if (Has(style, kMarkupOutline)) {
    font.outline_size = style.outline_size;
    font.outline_color = style.outline_colour;
  }
  if (Has(style, kMarkupColor)) {
    font.color = SrgbToLinearColour(style.colour);
    segment.colour_override = true;
  }
  if (Has(style, kMarkupFont)) {
    const bool forced = (style.flags & kMarkupFontForced) != 0 || font.force_font;
    WidgetFont* found = nullptr;
    if (manager_ != nullptr && !style.font_name.empty()) {
      ResourceName name;
      ResourceNameFromText(name, style.font_name.c_str());
      found = manager_->GetFont(name, 0, forced ? 1 : 0);
    }
    segment.font.SetFont(found);
    if (found != nullptr && widget_font_.font != nullptr && found->GetNativeHeight() > 0.0f) {
      // Evens out fonts of different native size: a widget font of 32 and a tag font of 64 give
      // 0.5, and the drawn size is multiplied by it.
      segment.font_ratio = widget_font_.font->GetNativeHeight() / found->GetNativeHeight();
    }
  }
  if (Has(style, kMarkupUnicode)) AppendUcsText(style.text, *segment.text);
  if (Has(style, kMarkupText))
    segment.text->insert(segment.text->end(), style.text.begin(), style.text.end());
}

void SegmentBuilder::EndOfClosingPass(const MarkupTagList& stack, const RichTextStyle& style) {
  // Image and break runs do not start a paragraph in BuildRun. For an image that opens a
  // paragraph, this pass finds the paragraph unstarted and marks the image.
  if ((style.flags & kParagraphKindBits) != 0 && StartParagraphs(stack) && recent_ != nullptr) {
    recent_->flags |= kSegmentParagraphStart;
  }
  const int32_t innermost = stack.back()->GetKind();
  bool* started = stack.back()->StartedFlag();
  if (innermost >= kMarkupParagraph && innermost <= kMarkupH2 && started != nullptr && *started &&
      recent_ != nullptr) {
    recent_->flags |= kSegmentParagraphEnd;
  }
  // The last segment of a stack leaves it, so that its width advances the pen, while the other
  // stacked ones count as 0. An image already has its break flag from NewImage.
  if ((style.alignment & kSegmentStacked) == 0 && recent_ != nullptr &&
      (recent_->flags & kSegmentStacked) != 0) {
    recent_->flags &= ~static_cast<uint32_t>(kSegmentStacked);
    if (!recent_->IsImage()) recent_->flags |= kSegmentBreakAfter;
  }
}

}  // namespace tsr
