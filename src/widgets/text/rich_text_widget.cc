/*
 * Shows marked-up text in three stages: the display text is built with the spans its parameters
 * fill, parsed into segments, and laid out for drawing. The spans in inserted_ must belong to the
 * shown text whenever it is parsed, since they mark what is not markup. A parse can run the
 * program's tag handler, so the methods that lead to one hold a reference to the widget. Layout
 * works in widget units and drawing in screen pixels.
 */
#include "widgets/text/rich_text_widget.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "platform/numbers/saturating_cast.h"
#include "reflection/containers/base_container.h"
#include "widgets/draw/draw_context.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/text/rich/rich_text_tag_handler.h"
#include "widgets/text/rich_text_widget_class.h"
#include "widgets/ui/font_properties_class.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

bool SameSpans(const std::vector<TextSpan>& a, const std::vector<TextSpan>& b) {
  return std::equal(
      a.begin(), a.end(), b.begin(), b.end(),
      [](const TextSpan& x, const TextSpan& y) { return x.begin == y.begin && x.end == y.end; });
}

// A colour the markup gave: its own channels, its alpha times the draw colour's.
uint32_t OverrideColour(uint32_t colour, const float (&context_colour)[4]) {
  const uint32_t alpha = SaturatingRound<uint8_t>(context_colour[3] * 255.0f);
  // Adding 255 before the shift keeps the ends exact: 255 by 255 gives 65280 >> 8 = 255, and 0
  // stays 0.
  return (((alpha * (colour >> 24) + 255) >> 8) << 24) | (colour & 0xFFFFFF);
}

}  // namespace

RichTextWidget::RichTextWidget() = default;
RichTextWidget::~RichTextWidget() = default;

void RichTextWidget::LoadFromSource(BaseContainer* source) {
  // Parsing runs the program's tag handler, which may let the widget go.
  const RefPtr<Widget> hold(this);
  TextWidget::LoadFromSource(source);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  if (source_class != nullptr && source_class->IsA(RichTextWidgetClass::kClassHash)) {
    using C = RichTextWidgetClass;
    const Vector4* colour = source->GetValue<VariableType::kColor>(C::shadow_color_index);
    // Without a colour the alpha is 0, so the shadow does not show; the opacity of 1 leaves its
    // strength to the colour's alpha.
    image_shadow_.colour = colour != nullptr ? PackTextColor(*colour) : 0;
    image_shadow_.opacity = 1.0f;
    image_shadow_.size = source->GetValue<VariableType::kInteger>(C::shadow_size_index);
    const Vector2* offset = source->GetValue<VariableType::kVector2>(C::shadow_offset_index);
    // A non-finite offset from the file would place every shadow nowhere: none is taken.
    const bool finite = offset != nullptr && std::isfinite(offset->x) && std::isfinite(offset->y);
    image_shadow_.offset_x = finite ? offset->x : 0.0f;
    image_shadow_.offset_y = finite ? offset->y : 0.0f;
  }
  RebuildSegments();
}

int32_t RichTextWidget::SetTextFormat(const char* text, const char* const* parameters) {
  return SetTextInternal(text, parameters);
}

int32_t RichTextWidget::SetText(const char* text) {
  return SetTextInternal(text, nullptr);
}

int32_t RichTextWidget::SetTextInternal(const char* text, const char* const* parameters) {
  const RefPtr<Widget> hold(this);
  StoreFormat(text, parameters);
  UnicodeString shown;
  std::vector<TextSpan> inserted;
  BuildDisplayText(shown, &inserted);
  // The same text with parameters elsewhere is another text: what is markup differs.
  const bool same_spans = SameSpans(inserted, inserted_);
  // ReplaceText stands first so that it runs even when the spans differ. With text and spans
  // unchanged the present layout is kept, and no lines give -1.
  if (!ReplaceText(std::move(shown)) && same_spans) {
    return static_cast<int32_t>(GetLineCount()) - 1;
  }
  // Must be in place before the parse, which takes these spans as literal: a parameter holding a
  // bold tag then shows as typed.
  inserted_ = std::move(inserted);
  InvalidateLayout();
  RebuildSegments();
  return Relayout();
}

void RichTextWidget::RefreshText() {
  const RefPtr<Widget> hold(this);
  UnicodeString shown;
  BuildDisplayText(shown, &inserted_);
  // The font comes before the parse, because each text segment starts from a copy of the widget's
  // font record.
  ResolveFont(GetFontProperties(), GetWidgetManager());
  ReplaceText(std::move(shown));
  RebuildSegments();
  Relayout();
  InvalidateLayout();
}

void RichTextWidget::RebuildSegments() {
  // The tag handler may release the widget or set its text again while the scan runs: the
  // scan works on its own copy of the text and the widget is held until its result is in.
  const RefPtr<Widget> hold(this);
  // The layout hands out plain segment pointers, so it is emptied before parsed_ lets go of the
  // segments.
  layout_.Clear();
  parsed_.clear();
  UnicodeString& shown = MutableText();
  std::u16string text(shown.sv());
  if (text.find(u'\t') != std::u16string::npos) {
    // One character for one keeps every offset, so the spans in inserted_ still fit the text.
    std::replace(text.begin(), text.end(), u'\t', u' ');
    shown.Assign(std::u16string_view(text));
  }
  const uint32_t flags = GetFlags();
  SegmentBuilder builder(GetFontProperties(), flags, GetWidgetManager());
  // A copy, as a handler that sets the text again replaces inserted_ during the scan.
  const std::vector<TextSpan> inserted = inserted_;
  ParseMarkup(this, flags, GetRichTextTagHandler(), text, inserted, builder);
  parsed_ = builder.GetSegments();
  layout_.Reset(parsed_);
}

float RichTextWidget::GetDpi() {
  if (auto* workspace = ItemCast<WorkspaceWidget>(GetWorkspace())) {
    const float dpi = workspace->GetDpiScale();
    // Zero, negative and NaN scales fall through to 1, which keeps LayoutSize from dividing by
    // zero.
    if (dpi > 0.0f) return dpi;
  }
  return 1.0f;
}

Vector2 RichTextWidget::LayoutSize() const {
  const WidgetRect& rect = GetScreenRect();
  const float dpi = const_cast<RichTextWidget*>(this)->GetDpi();
  // From screen pixels to widget units: 800 at a scale of 2 is 400. Drawing multiplies the same
  // scale back in.
  return {rect.width / dpi, rect.height / dpi};
}

RichLayoutStyle RichTextWidget::GetRichLayoutStyle() const {
  const TextLayoutStyle text = GetLayoutStyle();
  RichLayoutStyle style;
  style.font = text.font;
  style.text_style = text.text_style;
  style.offset_x = text.offset_x;
  style.offset_y = text.offset_y;
  style.line_spacing = text.line_spacing;
  style.desired_size = text.desired_size;
  style.min_size = text.min_size;
  style.widget_flags = GetFlags();
  style.wrap_mode = text.wrap_mode;
  return style;
}

int32_t RichTextWidget::Relayout() {
  return layout_.Relayout(GetRichLayoutStyle(), parsed_, LayoutSize());
}

Vector2 RichTextWidget::Measure(Vector2 available, uint32_t constraint_flags) {
  if (layout_.IsEmpty()) return {0.0f, 0.0f};
  // Bit 0 limits the width and bit 1 the height; a side without its bit is in effect unbounded.
  const Vector2 limit{(constraint_flags & 1) != 0 ? available.x : FLT_MAX,
                      (constraint_flags & 2) != 0 ? available.y : FLT_MAX};
  const FittedSegments fitted = FitAndLayout(GetRichLayoutStyle(), parsed_, limit);
  return {fitted.widest, fitted.height};
}

float RichTextWidget::GetLineWidth(int32_t line) const {
  if (line < 0 || static_cast<uint32_t>(line) >= layout_.GetLineCount()) return 0.0f;
  float sum = 0.0f;
  for (const Segment* segment : layout_.GetLine(static_cast<uint32_t>(line))) {
    sum += segment->GetWidth();
  }
  return sum;
}

void RichTextWidget::SetLinesVisibility(int32_t from, int32_t to, bool visible) {
  InvalidateLayout();
  layout_.SetLinesVisibility(from, to, visible);
}

void RichTextWidget::ElideText(int32_t line, float fraction, const char* suffix) {
  InvalidateLayout();
  const uint32_t remembered = layout_.GetLineCount();
  Relayout();
  // The cast turns a negative line into a large number, so -1 is held to the count from before the
  // new layout, one past its last line. If the count has not changed, nothing is hidden below.
  const auto chosen = static_cast<int32_t>(std::min(static_cast<uint32_t>(line), remembered));
  if (fraction < 0.0f) fraction = 0.0f;
  if (fraction > 1.0f) fraction = 1.0f;
  // Shows the kept lines again, since an earlier call may have hidden them.
  layout_.SetLinesVisibility(0, chosen + 1, true);
  const auto count = static_cast<int32_t>(layout_.GetLineCount());
  if (chosen < count) layout_.SetLinesVisibility(chosen + 1, count, false);
  ElideLine(chosen, fraction, suffix);
}

void RichTextWidget::ElideLine(int32_t line, float fraction, const char* suffix) {
  layout_.ElideLine(line, fraction, suffix != nullptr ? suffix : "", LayoutSize().x, GetOffset().x);
}

void RichTextWidget::Draw(WidgetDrawContext* context) {
  if (context == nullptr) return;
  // Images go first, so text that overlaps one is drawn on top of it.
  DrawImageSegments(context);
  DrawTextSegments(context);
}

void RichTextWidget::DrawTextSegments(WidgetDrawContext* context) {
  const std::vector<Segment*>& segments = layout_.GetTextSegments();
  if (segments.empty()) return;
  const bool clip = IsClippingChildren();
  const float dpi = GetDpi();
  const WidgetRect& rect = GetScreenRect();
  const float scale = layout_.GetScale();
  WidgetMatrix identity;
  SetIdentity(identity);
  for (uint32_t i = 0; i < segments.size(); ++i) {
    // The last text index is itself drawn, while the image loop stops before its own. Text outside
    // the range is skipped only when clipping.
    if (clip && (i < layout_.GetFirstVisibleText() || i > layout_.GetLastVisibleText())) continue;
    const auto& segment = static_cast<const TextSegment&>(*segments[i]);
    WidgetFont* font = segment.font.font;
    if (!segment.visible || font == nullptr) continue;
    // A DPI scale of 2, a fitted scale of 0.5, a header of 1.5 and a ratio of 1 give 1.5. A line
    // break has ratio 0 and so size 0.
    const float size = dpi * scale * segment.scale * segment.font_ratio;
    // Line breaks have no size: nothing to draw.
    const UcsString& codes = *segment.text;
    const uint32_t shown = ShownLength(codes.data(), static_cast<uint32_t>(codes.size()));
    // The negated test also skips a NaN size.
    if (!(size > 0.0f) || shown == 0) continue;
    const uint32_t colour = segment.colour_override
                                ? OverrideColour(segment.font.style.color, context->colour)
                                : TintTextColour(segment.font.style.color, context->colour);
    // Each begin is paired with the end below, so a segment has to be skipped before this line.
    context->BeginTextPrimitive(segment.font, clip ? 2 : 0, clip ? &context->clip_rect : nullptr,
                                identity);
    font->DrawCodepoints(context->context_id, dpi * segment.x + rect.x, dpi * segment.y + rect.y,
                         codes.data(), static_cast<int32_t>(shown), colour, 0.0f, size, size);
    context->EndTextPrimitive(segment.font);
  }
}

void RichTextWidget::DrawImageSegments(WidgetDrawContext* context) {
  const std::vector<Segment*>& images = layout_.GetImageSegments();
  const float dpi = GetDpi();
  const WidgetRect& rect = GetScreenRect();
  const uint32_t last = std::min<uint32_t>(layout_.GetLastVisibleImage(), images.size());
  WidgetMatrix identity;
  SetIdentity(identity);
  for (uint32_t i = layout_.GetFirstVisibleImage(); i < last; ++i) {
    const auto& image = static_cast<const ImageSegment&>(*images[i]);
    if (!image.visible || image.image_set == nullptr) continue;
    // Moves the image left by its margin: at x 50, width 100 and margin 0.1 it starts at 40 widget
    // units, in keeping with the room GetWidth takes off.
    const float x = (image.x - image.width * image.margin) * dpi + rect.x;
    const float y = dpi * image.y + rect.y;
    const float w = dpi * image.width;
    const float h = dpi * image.height;
    context->BeginPrimitive(6, image.image_set.Get(), identity);
    // The tag's shadow wins even when it draws nothing, so a tag can switch the widget's shadow
    // off.
    const MarkupShadow& shadow = image.own_shadow ? image.shadow : image_shadow_;
    if (shadow.opacity > 0.0f &&
        (shadow.offset_x != 0.0f || shadow.offset_y != 0.0f || shadow.size != 0)) {
      // Size 3 at a scale of 2 grows the shadow by 6 pixels on each side, 12 in width and height.
      const float grow = dpi * static_cast<float>(shadow.size);
      // The opacity is held between 0 and 1 so that the product fits a byte: 0.5 of alpha 255
      // gives 127, the fraction dropped.
      const auto alpha = static_cast<uint32_t>(std::clamp(shadow.opacity, 0.0f, 1.0f) *
                                               static_cast<float>(shadow.colour >> 24));
      context->DrawImageSetImageSized(
          {x - grow + dpi * shadow.offset_x, y - grow + dpi * shadow.offset_y},
          {w + 2.0f * grow, h + 2.0f * grow}, image.image_index,
          (alpha << 24) | (shadow.colour & 0xFFFFFF));
    }
    // The image is drawn after its shadow to cover it. Without a colour tag its tint starts from
    // opaque white.
    const uint32_t colour = image.colour_override ? OverrideColour(image.colour, context->colour)
                                                  : TintTextColour(0xFFFFFFFF, context->colour);
    context->DrawImageSetImageSized({x, y}, {w, h}, image.image_index, colour);
  }
}

}  // namespace tsr
