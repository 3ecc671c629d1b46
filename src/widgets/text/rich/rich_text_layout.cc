#include "widgets/text/rich/rich_text_layout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/numbers/saturating_cast.h"
#include "system/log/log.h"
#include "system/strings/utf.h"
#include "widgets/core/widget_flags.h"
#include "widgets/text/layout/text_line.h"
#include "widgets/text/layout/text_split.h"

namespace tsr {
namespace {

float NativeSize(const RichLayoutStyle& style) {
  return style.font != nullptr ? style.font->GetNativeHeight() : 0.0f;
}

bool EndsWithLineFeed(const Segment& segment) {
  if (segment.IsImage()) return false;
  const UcsString& codes = *static_cast<const TextSegment&>(segment).text;
  return !codes.empty() && codes.back() == u'\n';
}

// The width of code points of a text segment at `factor` times its font's native size; a
// segment without a font of its own measures with the widget's.
float MeasureCodes(const RichLayoutStyle& style, const TextSegment& segment, const uint32_t* codes,
                   uint32_t count, float factor) {
  WidgetFont* font = segment.font.font != nullptr ? segment.font.font : style.font;
  count = ShownLength(codes, count);
  // A line break's ratio is 0: it measures nothing.
  if (font == nullptr || count == 0 || !(factor > 0.0f)) return 0.0f;
  WidgetTextSize size{0.0f, 0.0f};
  font->MeasureCodepoints(codes, static_cast<int32_t>(count), size, factor, &segment.font.style);
  return size.width;
}

// Whole widths of each segment and of its break pieces, measured once for every pass of the
// font-size search. A piece is a range of the segment's code points.
struct WordMetrics {
  struct Word {
    uint32_t offset;
    uint32_t count;
  };
  std::vector<int32_t> totals;
  std::vector<uint32_t> first_word;  // per segment, into words; one past the last at the end
  std::vector<Word> words;
  std::vector<int32_t> word_widths;

  uint32_t WordCount(size_t segment) const { return first_word[segment + 1] - first_word[segment]; }
  int32_t WordWidth(size_t segment, uint32_t word) const {
    return word_widths[first_word[segment] + word];
  }
  const Word& WordAt(size_t segment, uint32_t word) const {
    return words[first_word[segment] + word];
  }
};

void PrepareWordMetrics(const RichLayoutStyle& style, const SegmentList& segments,
                        WordMetrics& out) {
  const float native = NativeSize(style);
  out.totals.resize(segments.size());
  out.first_word.resize(segments.size() + 1);
  GenericArray<CodeRun> pieces;
  for (size_t i = 0; i < segments.size(); ++i) {
    const Segment& segment = *segments[i];
    out.first_word[i] = static_cast<uint32_t>(out.words.size());
    if (segment.IsImage()) {
      const auto& image = static_cast<const ImageSegment&>(segment);
      out.totals[i] = SaturatingCast<int32_t>(image.GetWidth());
      out.words.push_back({0, 0});
      float word = 0.0f;
      if (image.entry_height > 0.0f) {
        word = native >= image.entry_height ? image.entry_width
                                            : native / image.entry_height * image.entry_width;
      }
      out.word_widths.push_back(SaturatingCast<int32_t>(word));
      continue;
    }
    const auto& text = static_cast<const TextSegment&>(segment);
    const UcsString& codes = *text.text;
    const auto count = static_cast<uint32_t>(codes.size());
    out.totals[i] =
        SaturatingCast<int32_t>(MeasureCodes(style, text, codes.data(), count, text.font_ratio));
    SplitBreakPieces(codes.data(), count, style.wrap_mode, pieces);
    for (const CodeRun& piece : pieces) {
      const auto offset = static_cast<uint32_t>(piece.codes - codes.data());
      out.words.push_back({offset, piece.length});
      out.word_widths.push_back(SaturatingCast<int32_t>(
          MeasureCodes(style, text, piece.codes, piece.length, text.font_ratio)));
    }
  }
  out.first_word[segments.size()] = static_cast<uint32_t>(out.words.size());
}

// A part of one segment placed on one line by a wrapping pass.
struct Piece {
  uint32_t segment;
  uint32_t first;  // code points; none for an image
  uint32_t count;
  int32_t line;
  float x;
  float y;
  float width;
};

// One layout pass at one scale. The pen comes in at the text offset with the line counter,
// and leaves at the last line's x and its top less one spacing.
class LayoutPass {
 public:
  LayoutPass(const RichLayoutStyle& style, float scale, const WordMetrics& metrics, float max_width)
      : native_(NativeSize(style)),
        spacing_(style.line_spacing),
        scale_(scale),
        metrics_(metrics),
        max_width_(max_width) {}

  float Run(SegmentList& segments, int32_t& lines, Vector2& pen, bool wrap) {
    lines_ = lines;
    left_ = pen.x;
    pen_x_ = pen.x;
    top_ = pen.y;
    if (wrap) {
      Wrap(segments);
    } else {
      Place(segments);
    }
    lines = lines_;
    pen = {pen_x_, top_ - scale_ * spacing_};
    return widest_;
  }

 private:
  float LineHeight(const Segment& segment) const {
    if (segment.IsImage()) return (native_ + spacing_) * scale_;
    return native_ * scale_ * segment.scale + scale_ * spacing_;
  }

  void NewLine(float top, bool reset_stack) {
    ++lines_;
    pen_x_ = left_;
    top_ = top;
    if (reset_stack) {
      stack_width_ = 0.0f;
      stack_height_ = 0.0f;
    }
  }

  // Where a segment of width `w` sits inside the stack it closes.
  float StackShift(const Segment& segment, float w) const {
    if ((segment.flags & kSegmentStackRight) != 0 && w < stack_width_) return stack_width_ - w;
    if ((segment.flags & kSegmentStackCenter) != 0 && w < stack_width_)
      return (stack_width_ - w) * 0.5f;
    return 0.0f;
  }

  float StackDrop(float line_height) const {
    return stack_height_ > line_height ? (stack_height_ - line_height) * 0.5f : 0.0f;
  }

  // Moves the pen past a placed segment, or stacks it.
  void Advance(Segment& segment, float w, float line_height) {
    const float t = std::max(stack_width_, w);
    if ((segment.flags & kSegmentStacked) != 0) {
      stack_height_ = std::max(stack_height_, line_height);
      stack_width_ = t;
      return;
    }
    segment.min_width = stack_width_;
    pen_x_ += t;
    stack_width_ = 0.0f;
    stack_height_ = 0.0f;
  }

  float ImageWidth(const ImageSegment& image, float size) const {
    return image.entry_height > 0.0f ? size / image.entry_height * image.entry_width : 0.0f;
  }

  // Lines break only after line feeds, at line-break segments and at paragraphs.
  void Place(SegmentList& segments) {
    for (size_t i = 0; i < segments.size(); ++i) {
      Segment& segment = *segments[i];
      const float lh = LineHeight(segment);
      float w = static_cast<float>(metrics_.totals[i]) * scale_ * segment.scale;
      if ((segment.flags & kSegmentParagraphStart) != 0 && pen_x_ > left_) {
        NewLine(top_ + lh, false);
      }
      segment.x = pen_x_;
      segment.y = top_;
      segment.line = static_cast<uint32_t>(lines_);
      if (segment.IsImage()) {
        auto& image = static_cast<ImageSegment&>(segment);
        const float h = native_ * image.scale * scale_;
        image.width = ImageWidth(image, h);
        image.height = h;
        image.y += (native_ * scale_ - h) * 0.5f;
        w = image.width * (1.0f - 2.0f * image.margin);
      } else {
        static_cast<TextSegment&>(segment).width = w;
      }
      segment.x += StackShift(segment, w);
      segment.y += StackDrop(lh);
      Advance(segment, w, lh);
      widest_ = std::max(widest_, pen_x_);
      if (EndsWithLineFeed(segment)) NewLine(top_ + lh, false);
      if ((segment.flags & kSegmentParagraphEnd) != 0) NewLine(top_ + lh, false);
    }
  }

  // The width glued to each segment: the following segments up to the first that may break
  // after itself, or the first word of one with several. Summed from the end, so a long chain
  // of glued segments costs one walk, not one per segment. A segment that ends its line (a
  // closing line feed, the end of a paragraph) has nothing glued to it: what follows starts a
  // line of its own.
  void ComputeGlue(const SegmentList& segments) {
    const size_t n = segments.size();
    glue_.assign(n, 0.0f);
    float following = 0.0f;  // what segment i + 1 adds to the glue of segment i
    for (size_t k = n; k-- > 0;) {
      const Segment& segment = *segments[k];
      const bool breaks_after =
          (segment.flags & (kSegmentBreakAfter | kSegmentParagraphEnd)) != 0 ||
          EndsWithLineFeed(segment);
      glue_[k] = breaks_after ? 0.0f : following;
      const float factor = scale_ * segment.scale;
      if (metrics_.WordCount(k) > 1) {
        following = static_cast<float>(metrics_.WordWidth(k, 0)) * factor;
      } else {
        following = static_cast<float>(metrics_.totals[k]) * factor + glue_[k];
      }
    }
  }

  void Wrap(SegmentList& segments) {
    ComputeGlue(segments);
    const size_t n = segments.size();
    placed_.assign(n, 0);
    placed_width_.assign(n, 0);
    pieces_.clear();
    // Rounds in a row that took the current segment again without placing any of it. The first
    // moves to a new line, where a word always fits; a second one happens only with a pen that
    // never reaches the line's start (a non-finite offset), and the rest then goes whole. So
    // every segment is taken a bounded number of times.
    int32_t stalls = 0;
    for (size_t i = 0; i < n;) {
      Segment& segment = *segments[i];
      float lh = LineHeight(segment);
      const float factor = scale_ * segment.scale;
      float w = static_cast<float>(metrics_.totals[i]) * factor;
      const float g = glue_[i];
      const uint32_t c = placed_[i];
      const uint32_t words = metrics_.WordCount(i);
      if ((segment.flags & kSegmentParagraphStart) != 0 && c == 0) NewLine(top_ + lh, true);
      // The placed words' widths are summed as they are placed: a long segment taken again on
      // each of its lines does not add up its placed words again.
      const float done = static_cast<float>(placed_width_[i]) * factor;
      if (segment.IsImage()) {
        const auto& image = static_cast<const ImageSegment&>(segment);
        w = ImageWidth(image, native_ * factor) * (1.0f - 2.0f * image.margin);
        lh = (native_ + spacing_) * scale_;
      } else {
        w -= done;
      }
      if (i != 0 && words < 2 && g != 0.0f && pen_x_ + w + g >= max_width_) {
        NewLine(top_ + lh, true);
      }
      const float drop = StackDrop(lh);
      const float next_top = top_ + lh;
      const uint32_t remaining = words - std::min(c, words);
      const bool word_start = (segment.flags & kSegmentWordStart) != 0;
      if (pen_x_ + w + g < max_width_) {
        widest_ = std::max(widest_, pen_x_ + w);
      } else if (stalls < 2 &&
                 (remaining >= 2 || (remaining == 1 && pen_x_ != left_ && word_start))) {
        if (FillWords(i, segment, g, drop, next_top)) {
          stalls = placed_[i] == c ? stalls + 1 : 0;
          continue;
        }
        stalls = 0;
        ++i;
        continue;
      }
      PlaceRest(i, segment, w, lh, drop, next_top, c);
      stalls = 0;
      ++i;
    }
  }

  // Takes the segment's remaining words while they fit; true when the segment is to be taken
  // again on the next line.
  bool FillWords(size_t i, Segment& segment, float g, float drop, float next_top) {
    const uint32_t words = metrics_.WordCount(i);
    const float factor = scale_ * segment.scale;
    const bool word_start = (segment.flags & kSegmentWordStart) != 0;
    float taken_width = 0.0f;
    int64_t taken_units = 0;  // unscaled, as the metrics hold them
    uint32_t taken = 0;
    uint32_t codes = 0;
    for (uint32_t k = placed_[i]; k < words; ++k) {
      float word = static_cast<float>(metrics_.WordWidth(i, k)) * factor;
      if (k == words - 1) word += g;
      const bool fits_alone = pen_x_ + word < max_width_;
      if ((word_start || taken != 0) && (fits_alone || pen_x_ != left_ || taken != 0) &&
          pen_x_ + taken_width + word >= max_width_) {
        break;
      }
      taken_width += word;
      taken_units += metrics_.WordWidth(i, k);
      codes += metrics_.WordAt(i, k).count;
      ++taken;
    }
    widest_ = std::max(widest_, pen_x_ + taken_width);
    if (codes == 0) {
      NewLine(next_top, true);
      return true;
    }
    const uint32_t first = metrics_.WordAt(i, placed_[i]).offset;
    pieces_.push_back({static_cast<uint32_t>(i), first, codes, lines_,
                       pen_x_ + StackShift(segment, taken_width), top_ + drop, taken_width});
    placed_[i] += taken;
    placed_width_[i] += taken_units;
    NewLine(next_top, true);
    return placed_[i] < words;
  }

  void PlaceRest(size_t i, Segment& segment, float w, float lh, float drop, float next_top,
                 uint32_t c) {
    const float x = pen_x_ + StackShift(segment, w);
    if (segment.IsImage()) {
      const auto& image = static_cast<const ImageSegment&>(segment);
      const float width = ImageWidth(image, native_ * scale_ * image.scale);
      w = width * (1.0f - 2.0f * image.margin);
      pieces_.push_back({static_cast<uint32_t>(i), 0, 0, lines_, x, top_ + drop, width});
    } else {
      const auto size =
          static_cast<uint32_t>(static_cast<const TextSegment&>(segment).text->size());
      const uint32_t first =
          c < metrics_.WordCount(i) ? metrics_.WordAt(i, c).offset : (c == 0 ? 0 : size);
      pieces_.push_back({static_cast<uint32_t>(i), first, size - first, lines_, x, top_ + drop, w});
    }
    Advance(segment, w, lh);
    if (EndsWithLineFeed(segment)) NewLine(next_top, false);
    if ((segment.flags & kSegmentParagraphEnd) != 0) NewLine(top_ + lh, false);
  }

 public:
  // The wrapped segments: one per piece, in segment and piece order.
  void ReplaceByPieces(SegmentList& segments) const {
    SegmentList out;
    out.reserve(pieces_.size());
    for (const Piece& piece : pieces_) {
      const Segment& from = *segments[piece.segment];
      std::shared_ptr<Segment> made = CloneSegment(from);
      made->line = static_cast<uint32_t>(piece.line);
      made->x = piece.x;
      if (made->IsImage()) {
        auto& image = static_cast<ImageSegment&>(*made);
        image.width = piece.width;
        image.height =
            image.entry_width > 0.0f ? piece.width / image.entry_width * image.entry_height : 0.0f;
        image.y = piece.y + (native_ * scale_ - image.height) * 0.5f;
      } else {
        auto& text = static_cast<TextSegment&>(*made);
        const UcsString& codes = *static_cast<const TextSegment&>(from).text;
        text.text = std::make_shared<UcsString>(codes.begin() + piece.first,
                                                codes.begin() + piece.first + piece.count);
        text.width = piece.width;
        text.y = piece.y;
      }
      out.push_back(std::move(made));
    }
    segments = std::move(out);
  }

 private:
  float native_;
  float spacing_;
  float scale_;
  const WordMetrics& metrics_;
  float max_width_;
  int32_t lines_ = 0;
  float left_ = 0.0f;
  float pen_x_ = 0.0f;
  float top_ = 0.0f;
  float stack_width_ = 0.0f;
  float stack_height_ = 0.0f;
  float widest_ = 0.0f;
  std::vector<float> glue_;
  // Per segment, the words a wrapping pass placed and their summed metric widths.
  std::vector<uint32_t> placed_;
  std::vector<int64_t> placed_width_;
  std::vector<Piece> pieces_;
};

// One pass over copies of `segments` at `size`; the widest line.
float LayOutCopies(const RichLayoutStyle& style, const SegmentList& segments,
                   const WordMetrics& metrics, int32_t size, float max_width, SegmentList& out,
                   int32_t& lines, Vector2& pen) {
  CloneSegments(segments, out);
  pen = {style.offset_x, style.offset_y};
  lines = 0;
  const float scale = static_cast<float>(size) / NativeSize(style);
  const bool wrap = (style.widget_flags & WidgetFlags::WRAP_TEXT) != 0;
  LayoutPass pass(style, scale, metrics, max_width);
  const float widest = pass.Run(out, lines, pen, wrap);
  if (wrap) pass.ReplaceByPieces(out);
  return widest;
}

}  // namespace

FittedSegments FitAndLayout(const RichLayoutStyle& style, const SegmentList& segments,
                            Vector2 max_size) {
  FittedSegments result;
  const float native = NativeSize(style);
  if (!(native > 0.0f)) return result;
  WordMetrics metrics;
  PrepareWordMetrics(style, segments, metrics);
  // Sizes from outside are clamped and the search runs in 64 bits: no step can overflow.
  int64_t low = ClampFontSize(style.min_size);
  int64_t high = ClampFontSize(style.desired_size);
  auto chosen = static_cast<int32_t>(low);
  SegmentList trial;
  while (high >= low) {
    const auto mid = static_cast<int32_t>((low + high) / 2);
    int32_t lines = 0;
    Vector2 pen;
    const float widest = LayOutCopies(style, segments, metrics, mid, max_size.x, trial, lines, pen);
    const float height = static_cast<float>(mid) / native * (native + style.line_spacing) + pen.y;
    if (widest > max_size.x || height > max_size.y) {
      high = int64_t{mid} - 1;
    } else {
      low = int64_t{mid} + 1;
      chosen = mid;
    }
  }
  const float widest = LayOutCopies(style, segments, metrics, chosen, max_size.x, result.segments,
                                    result.line_counter, result.pen);
  result.widest = widest + 1.0f;
  result.height =
      static_cast<float>(chosen) / native * (native + style.line_spacing) + result.pen.y;
  result.font_size = chosen;
  return result;
}

void RichTextLayout::Reset(const SegmentList& parsed) {
  segments_ = parsed;
  text_segments_.clear();
  image_segments_.clear();
  for (const std::shared_ptr<Segment>& segment : segments_) {
    (segment->IsImage() ? image_segments_ : text_segments_).push_back(segment.get());
  }
}

void RichTextLayout::Clear() {
  text_segments_.clear();
  image_segments_.clear();
  lines_.clear();
  segments_.clear();
}

int32_t RichTextLayout::Relayout(const RichLayoutStyle& style, const SegmentList& parsed,
                                 Vector2 size) {
  if (!(size.x >= 1.0f) || !(size.y >= 1.0f) || style.font == nullptr) return 0;
  scale_ = 1.0f;
  Vector2 pen{style.offset_x, style.offset_y};
  int32_t counter = 0;
  Reset(parsed);
  Collect(style, size, counter, pen);

  // A last line the pen never moved on is empty and not counted.
  const int32_t count = counter > 0 && pen.x == 0.0f ? counter : counter + 1;
  lines_.assign(static_cast<size_t>(count), {});
  const auto last = static_cast<uint32_t>(count - 1);
  for (const std::vector<Segment*>* list : {&text_segments_, &image_segments_}) {
    for (Segment* segment : *list) {
      // A zero-width segment can start the uncounted line: it joins the last counted one.
      segment->line = std::min(segment->line, last);
      lines_[segment->line].push_back(segment);
    }
  }
  TrimLineEnds(style);
  CheckAlignment(style, size.x);
  if ((style.widget_flags & WidgetFlags::VCENTER) != 0) {
    const float native = NativeSize(style);
    const float spacing = style.line_spacing;
    const auto n = static_cast<float>(count);
    const float shift =
        (size.y - scale_ * style.offset_y - ((spacing + native) * scale_ * n - spacing * scale_)) *
            0.5f -
        scale_ * style.offset_y * 0.5f;
    if (shift != 0.0f) {
      for (std::vector<Segment*>& line : lines_) {
        for (Segment* segment : line) segment->y += shift;
      }
    }
  }
  UpdateVisibleRange(style, size.y);
  return count - 1;
}

void RichTextLayout::Collect(const RichLayoutStyle& style, Vector2 size, int32_t& counter,
                             Vector2& pen) {
  FittedSegments fitted = FitAndLayout(style, segments_, size);
  Clear();
  segments_ = std::move(fitted.segments);
  for (const std::shared_ptr<Segment>& segment : segments_) {
    (segment->IsImage() ? image_segments_ : text_segments_).push_back(segment.get());
  }
  counter = fitted.line_counter;
  pen = fitted.pen;
  scale_ = static_cast<float>(fitted.font_size) / NativeSize(style);
  MeasureSegmentWidths(style);
}

void RichTextLayout::MeasureSegmentWidths(const RichLayoutStyle& style) {
  for (Segment* segment : text_segments_) {
    auto& text = static_cast<TextSegment&>(*segment);
    const UcsString& codes = *text.text;
    text.width = MeasureCodes(style, text, codes.data(), static_cast<uint32_t>(codes.size()),
                              text.font_ratio * scale_ * text.scale);
  }
}

void RichTextLayout::TrimLineEnds(const RichLayoutStyle& style) {
  WidgetTextSize blank{0.0f, 0.0f};
  style.font->MeasureText(" ", 1, blank, scale_, style.text_style);
  for (std::vector<Segment*>& line : lines_) {
    if (line.empty() || line.back()->IsImage()) continue;
    auto& text = static_cast<TextSegment&>(*line.back());
    const UcsString& codes = *text.text;
    size_t keep = codes.size();
    while (keep > 0 &&
           (codes[keep - 1] == u' ' || codes[keep - 1] == u'\t' || codes[keep - 1] == u'\n')) {
      --keep;
    }
    if (keep == codes.size()) continue;
    const bool line_feed = std::find(codes.begin() + keep, codes.end(), u'\n') != codes.end();
    const size_t removed = codes.size() - keep - (line_feed ? 1 : 0);
    if (removed == 0) continue;
    UcsString& own = text.MutableText();
    own.resize(keep);
    if (line_feed) own.push_back(u'\n');
    text.width -= blank.width * static_cast<float>(removed);
  }
}

void RichTextLayout::CheckAlignment(const RichLayoutStyle& style, float width) {
  int32_t logged = 0;
  const float offset = scale_ * style.offset_x;
  for (std::vector<Segment*>& line : lines_) {
    if (line.empty()) continue;
    const uint32_t alignment = line.front()->flags & kAlignmentBits;
    float sum = 0.0f;
    for (const Segment* segment : line) {
      if ((segment->flags & kAlignmentBits) != alignment && logged++ < kMaxAlignmentLogs) {
        LogPrintf(ERROR, GUI, "RichTextWidget: Alignment error");
      }
      sum += segment->GetWidth();
    }
    const float free = width - offset - sum;
    float shift = 0.0f;
    if ((alignment & WidgetFlags::RALIGN) != 0) {
      shift = free - offset;
    } else if ((alignment & WidgetFlags::CENTER) != 0) {
      shift = free * 0.5f - offset * 0.5f;
    }
    if (shift == 0.0f) continue;
    for (Segment* segment : line) segment->x += shift;
  }
}

void RichTextLayout::UpdateVisibleRange(const RichLayoutStyle& style, float height) {
  first_visible_text_ = 0;
  last_visible_text_ = static_cast<uint32_t>(text_segments_.size());
  first_visible_image_ = 0;
  last_visible_image_ = static_cast<uint32_t>(image_segments_.size());
  content_height_ = 0.0f;
  const float native = NativeSize(style);
  if (style.font == nullptr) return;
  float previous = 0.0f;
  for (uint32_t i = 0; i < text_segments_.size(); ++i) {
    const Segment& segment = *text_segments_[i];
    const float bottom = segment.y + native;
    if (previous <= 0.0f && bottom > 0.0f) first_visible_text_ = i;
    if (!(segment.y <= height)) {
      last_visible_text_ = i;
      break;
    }
    previous = bottom;
  }
  previous = 0.0f;
  for (uint32_t i = 0; i < image_segments_.size(); ++i) {
    const auto& image = static_cast<const ImageSegment&>(*image_segments_[i]);
    const float bottom = image.y + image.height;
    if (previous <= 0.0f && bottom > 0.0f) first_visible_image_ = i;
    if (!(image.y <= height)) {
      last_visible_image_ = i;
      break;
    }
    previous = bottom;
  }
  if (!text_segments_.empty()) {
    content_height_ = std::max(0.0f, text_segments_.back()->y + native);
  }
  if (!image_segments_.empty()) {
    const auto& image = static_cast<const ImageSegment&>(*image_segments_.back());
    content_height_ = std::max(content_height_, image.y + image.height);
  }
}

void RichTextLayout::SetLinesVisibility(int32_t from, int32_t to, bool visible) {
  const auto count = static_cast<uint32_t>(lines_.size());
  auto first = std::min(static_cast<uint32_t>(from), count);
  auto last = std::min(static_cast<uint32_t>(to), count);
  if (first > last) std::swap(first, last);
  for (uint32_t line = first; line < last; ++line) {
    for (Segment* segment : lines_[line]) segment->visible = visible;
  }
}

void RichTextLayout::ElideLine(int32_t line, float fraction, std::string_view suffix, float width,
                               float offset_x) {
  if (line < 0 || static_cast<uint32_t>(line) >= lines_.size() || !(fraction >= 0.0f) ||
      !(fraction <= 1.0f) || lines_[line].empty()) {
    return;
  }
  const std::vector<Segment*>& segments = lines_[line];
  const float room = std::max(width - scale_ * offset_x, 0.00001f);
  const float cut = room * fraction;
  Segment* chosen = segments.front();
  float best = -1.0f;
  for (Segment* segment : segments) {
    const float x = segment->x;
    if (best < x && x < cut && cut < x + segment->GetWidth()) {
      chosen = segment;
      best = x;
    } else if (x > cut) {
      segment->visible = false;
    }
  }
  const float chosen_width = chosen->GetWidth();
  if (!(cut < chosen->x + chosen_width) || chosen->IsImage() || !(chosen_width > 0.0f)) return;
  auto& text = static_cast<TextSegment&>(*chosen);
  const size_t n = text.text->size();
  // A segment that starts right of the cut (the first of a right-aligned line) keeps nothing.
  const double part = static_cast<double>(n) * std::max(0.0f, cut - chosen->x) / chosen_width;
  const auto keep = SaturatingCast<size_t>(std::floor(part));
  if (keep >= n) return;
  UcsString& own = text.MutableText();
  own.resize(keep);
  const auto* bytes = reinterpret_cast<const unsigned char*>(suffix.data());
  for (size_t i = 0; i < suffix.size();) {
    char32_t point = 0;
    i += DecodeUtf8Replacing(bytes + i, suffix.size() - i, &point);
    own.push_back(point);
  }
}

}  // namespace tsr
