/*
 * Turns a text widget's source text into drawn lines. The source and its parameters are kept in
 * format_, BuildDisplayText makes the shown text_ from them, and SplitLines cuts that into lines_.
 * BuildLines then fits current_font_size_ to the screen rectangle and may replace lines_ with
 * wrapped ones, which GetTextSize and Draw use. The lines point into text_, so they must be split
 * again after it changes; lines_split_ tells BuildLines when to do so. Setters that affect the
 * size call InvalidateLayout.
 */
#include "widgets/text/text_widget.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "platform/numbers/saturating_cast.h"
#include "reflection/containers/base_container.h"
#include "widgets/draw/draw_context.h"
#include "widgets/manager/localize_text.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/text/layout/text_fit.h"
#include "widgets/text/layout/text_split.h"
#include "widgets/text/text_widget_class.h"
#include "widgets/ui/font_properties_class.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

// The lines of a text, in the caller's storage: inline for the common short texts.
using LocalLines = LocalArray<TextLine, 16>;

// Does the work of SplitLines on the caller's storage, leaving the widget's lines alone. Empty
// entries are pushed first because SplitTextLines fills existing ones. The result points into
// `text` and must not outlive it.
void SplitInto(const UnicodeString& text, LocalLines& out) {
  out.Clear();
  const uint32_t count = CountTextLines(text.sv());
  out.Grow(count);
  for (uint32_t i = 0; i < count; ++i) out.Push({nullptr, 0});
  SplitTextLines(text.sv(), out.Data());
}

// A text colour channel times the draw colour's, as the renderer packs it (0 to 255).
uint32_t TintChannel(uint32_t packed, int shift, float context_channel) {
  const uint32_t font = (packed >> shift) & 0xFF;
  const uint32_t context = SaturatingRound<uint8_t>(context_channel * 255.0f);
  // The division drops the fraction: a channel of 128 with a draw colour of 0.2 (51) gives 128 *
  // 51 / 255 = 25. Two full channels give 255, so the result can't spill into the next channel.
  return (font * context / 255) << shift;
}

}  // namespace

TextWidget::TextWidget() = default;

void TextWidget::OnSetup() {
  Widget::OnSetup();
  // A font that was set before setup is kept.
  if (font_properties_.font == nullptr) ResolveFont(font_properties_, GetWidgetManager());
}

void TextWidget::LoadFromSource(BaseContainer* source) {
  Widget::LoadFromSource(source);
  // Done before the class test, so the font is resolved even for a source that is not a text and
  // returns early.
  ResolveFont(font_properties_, GetWidgetManager());
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  // The indices used below belong to TextWidgetClass and mean nothing on a source of another
  // class.
  if (source_class == nullptr || !source_class->IsA(TextWidgetClass::kClassHash)) return;
  using C = TextWidgetClass;
  // Both alignment properties hold flag values themselves, so they can be combined without
  // translation. The mask below keeps a stray bit in them from switching on an unrelated widget
  // flag.
  uint32_t flags = static_cast<uint32_t>(source->GetValue<VariableType::kInteger>(C::halign_index));
  flags |= static_cast<uint32_t>(source->GetValue<VariableType::kInteger>(C::valign_index));
  if (source->GetValue<VariableType::kBoolean>(C::wrap_index)) flags |= WidgetFlags::WRAP_TEXT;
  if (source->GetValue<VariableType::kBoolean>(C::no_localization_index)) {
    flags |= WidgetFlags::NO_LOCALIZATION;
  }
  SetFlags(flags & (WidgetFlags::CENTER | WidgetFlags::RALIGN | WidgetFlags::VCENTER |
                    WidgetFlags::WRAP_TEXT | WidgetFlags::NO_LOCALIZATION));

  ApplyLayoutFontProperties(GetFontProperties(),
                            source->GetValue<VariableType::kObject>(C::font_properties_index),
                            GetWidgetManager());

  // Must come after SetFlags: building the shown text depends on NO_LOCALIZATION.
  SetText(source->GetValue<VariableType::kString>(C::text_index));
  SetOffset(*source->GetValue<VariableType::kVector2>(C::offset_index));
  SetLineSpacing(source->GetValue<VariableType::kScalar>(C::line_spacing_index));
  // The order decides which size wins when the two conflict. With a minimum of 20 and a desired
  // size of 12, both within the clamp, the second call lowers the minimum to 12; swapped, both
  // would end at 20.
  SetMinFontSize(source->GetValue<VariableType::kInteger>(C::min_font_size_index));
  SetDesiredFontSize(source->GetValue<VariableType::kInteger>(C::font_size_index));
  // A starting value until BuildLines fits the size to the rectangle.
  current_font_size_ = static_cast<float>(desired_font_size_);
  SetPivot(*source->GetValue<VariableType::kVector2>(C::pivot_index));
  SetRotation(source->GetValue<VariableType::kScalar>(C::rotation_index));
}

// Packs the text and its parameters into format_ as terminated strings in a row: "a" with "bc"
// becomes 5 bytes. Empty text without a parameter list leaves format_ empty. `text` must not point
// into format_, which is cleared first.
int32_t TextWidget::StoreFormat(const char* text, const char* const* parameters) {
  if (text == nullptr) text = "";
  format_.clear();
  int32_t count = 0;
  if (parameters == nullptr && *text == '\0') return 0;
  format_.insert(format_.end(), text, text + std::strlen(text) + 1);
  // The list ends at its first null. The entry is read before the limit is tested, so a full list
  // needs its closing null too.
  for (; parameters != nullptr && parameters[count] != nullptr && count < kMaxFormatParameters;
       ++count) {
    const char* parameter = parameters[count];
    format_.insert(format_.end(), parameter, parameter + std::strlen(parameter) + 1);
  }
  return count;
}

// Makes the shown text from format_ without changing the widget. When `inserted` is given, the
// variants that mark the parameters' places fill it; otherwise the plain ones are used.
void TextWidget::BuildDisplayText(UnicodeString& out, std::vector<TextSpan>* inserted) const {
  out = UnicodeString();
  if (inserted != nullptr) inserted->clear();
  if (format_.empty()) return;
  const char* text = format_.data();
  // Unlocalized text is shown as it stands: stored parameters are ignored and `inserted` stays
  // empty.
  if ((GetFlags() & WidgetFlags::NO_LOCALIZATION) != 0) {
    out.AssignUtf8(text);
    return;
  }
  const char* parameters[kMaxFormatParameters + 1] = {};
  int32_t count = 0;
  const char* end = format_.data() + format_.size();
  // Undoes the packing of StoreFormat: starts behind the text's terminator and moves one string
  // and its terminator at a time.
  for (const char* p = text + std::strlen(text) + 1; p < end && count < kMaxFormatParameters;
       p += std::strlen(p) + 1) {
    parameters[count++] = p;
  }
  WidgetManager* manager = GetWidgetManager();
  if (inserted != nullptr) {
    if (manager != nullptr) {
      manager->TranslateMarkingParameters(out, text, parameters, count, *inserted);
    } else {
      LocalizeTextMarkingParameters(out, text, nullptr, parameters, count, *inserted);
    }
  } else if (manager != nullptr) {
    manager->TranslateN(out, text, parameters, count);
  } else {
    LocalizeText(out, text, nullptr, parameters, count);
  }
}

bool TextWidget::ReplaceText(UnicodeString&& shown) {
  // An equal text keeps its lines, including wrapped ones, and causes no new layout.
  if (shown.sv() == text_.sv()) return false;
  text_ = std::move(shown);
  // Sizes remembered for the old text don't apply to the new one. The split has to follow the
  // move, as the lines point into text_.
  line_sizes_.Forget();
  SplitLines();
  InvalidateLayout();
  return true;
}

// The way to edit the text in place. The edit is noted with the length before the change, so call
// this ahead of each edit. lines_ may be stale afterwards until BuildLines splits again, and
// asking for the layout is left to the caller.
UnicodeString& TextWidget::MutableText(uint32_t at, uint32_t removed) {
  line_sizes_.NoteEdit(at, removed, text_.Length());
  lines_split_ = false;
  return text_;
}

void TextWidget::SplitLines() {
  const uint32_t count = CountTextLines(text_.sv());
  lines_.Clear();
  lines_.Reserve(count);
  for (uint32_t i = 0; i < count; ++i) lines_.Push({nullptr, 0});
  SplitTextLines(text_.sv(), lines_.Data());
  lines_split_ = true;
}

int32_t TextWidget::SetTextFormat(const char* text, const char* const* parameters) {
  StoreFormat(text, parameters);
  UnicodeString shown;
  BuildDisplayText(shown);
  ReplaceText(std::move(shown));
  return static_cast<int32_t>(lines_.Count());
}

int32_t TextWidget::SetText(const char* text) {
  if (text == nullptr) text = "";
  const size_t length = std::strlen(text);
  // Text stored with parameters doesn't match here: "Hi" alone takes 3 bytes, but 5 with the
  // parameter "x". A match skips the translation as well, so RefreshText is the way to translate
  // the same text anew.
  const bool same = format_.size() == length + 1 && std::memcmp(format_.data(), text, length) == 0;
  if (same || (length == 0 && format_.empty())) return static_cast<int32_t>(lines_.Count());
  return SetTextFormat(text, nullptr);
}

// Rebuilds the shown text from format_ and resolves the font again. The layout is invalidated even
// if the text came out the same, since the font may differ.
void TextWidget::RefreshText() {
  UnicodeString shown;
  BuildDisplayText(shown);
  ResolveFont(GetFontProperties(), GetWidgetManager());
  ReplaceText(std::move(shown));
  InvalidateLayout();
}

void TextWidget::SetRotation(float angle) {
  if (!std::isfinite(angle)) return;
  rotation_ = angle;
  // The flag mirrors whether the angle is nonzero, so the two must change together.
  if (angle != 0.0f) {
    SetFlags(kRotatedFlag);
  } else {
    ClearFlags(kRotatedFlag);
  }
}

void TextWidget::SetPivot(Vector2 pivot) {
  if (std::isfinite(pivot.x) && std::isfinite(pivot.y)) pivot_ = pivot;
}

void TextWidget::SetFont(WidgetFont* font, const ResourceName& name) {
  // The default is filled in before the comparison, so passing null while the default font is in
  // use causes no new layout.
  font = FontOrDefault(font, GetWidgetManager());
  FontProperties& properties = GetFontProperties();
  if (font != properties.font) {
    properties.SetFont(font);
    InvalidateLayout();
  }
  properties.font_name = name;
}

void TextWidget::SetDesiredFontSize(int32_t size) {
  size = ClampFontSize(size);
  // Keeps the minimum at or below the desired size: with 12 and 20, a desired size of 10 lowers
  // the minimum to 10.
  const int32_t minimum = std::min(min_font_size_, size);
  if (size == desired_font_size_ && minimum == min_font_size_) return;
  desired_font_size_ = size;
  min_font_size_ = minimum;
  InvalidateLayout();
}

void TextWidget::SetMinFontSize(int32_t size) {
  size = ClampFontSize(size);
  // The mirror case: with a desired size of 20, a minimum of 24 raises it to 24.
  const int32_t desired = std::max(desired_font_size_, size);
  if (size == min_font_size_ && desired == desired_font_size_) return;
  min_font_size_ = size;
  desired_font_size_ = desired;
  InvalidateLayout();
}

void TextWidget::SetExactFontSize(int32_t size) {
  size = ClampFontSize(size);
  if (size == desired_font_size_ && size == min_font_size_) return;
  desired_font_size_ = size;
  min_font_size_ = size;
  InvalidateLayout();
}

// The result says whether the value was acceptable, not whether it changed: an equal offset gives
// true without a new layout.
bool TextWidget::SetOffset(Vector2 offset) {
  if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) return false;
  if (offset.x == offset_.x && offset.y == offset_.y) return true;
  offset_ = offset;
  InvalidateLayout();
  return true;
}

bool TextWidget::SetLineSpacing(float spacing) {
  if (!std::isfinite(spacing)) return false;
  if (spacing == line_spacing_) return true;
  line_spacing_ = spacing;
  InvalidateLayout();
  return true;
}

// The style points into the widget's font properties, so use it while they are in place and don't
// keep it.
TextLayoutStyle TextWidget::GetLayoutStyle() const {
  const FontProperties& properties = GetFontProperties();
  TextLayoutStyle style;
  style.font = properties.font;
  style.text_style = &properties.style;
  style.offset_x = offset_.x;
  style.offset_y = offset_.y;
  style.line_spacing = line_spacing_;
  style.desired_size = desired_font_size_;
  style.min_size = min_font_size_;
  WidgetManager* manager = GetWidgetManager();
  style.wrap_mode = manager != nullptr ? manager->GetTextWrapMode() : kWordWrap;
  return style;
}

// Measures the text at the desired size first, then takes the cheapest way that fits: unwrapped
// lines, lines already narrow enough, or a full wrap.
void TextWidget::BuildLines() {
  if (!lines_split_) SplitLines();
  const TextLayoutStyle style = GetLayoutStyle();
  const WidgetRect& rect = GetScreenRect();
  const float desired = static_cast<float>(desired_font_size_);
  const WidgetTextSize measured =
      line_sizes_.MeasureLines(style, text_.sv(), lines_.Data(), lines_.Count(), desired);
  const WidgetTextSize limit{rect.width, rect.height};
  if ((GetFlags() & WidgetFlags::WRAP_TEXT) == 0) {
    current_font_size_ = FitMeasuredSize(style, measured, limit, kFitWidth | kFitHeight);
    return;
  }
  // Narrow enough without wrapping, so the lines stay as they are and the size is fitted only if
  // they are too tall.
  if (measured.width <= rect.width) {
    current_font_size_ = measured.height <= rect.height
                             ? desired
                             : FitMeasuredSize(style, measured, limit, kFitWidth | kFitHeight);
    return;
  }
  FittedTextLines fitted;
  // The offset uses up room: a rectangle 200 wide with an x offset of 10 wraps at 190.
  FitAndWrap(style, lines_.Data(), lines_.Count(),
             {rect.width - offset_.x, rect.height - offset_.y}, &fitted, nullptr);
  current_font_size_ = fitted.font_size;
  // From here lines_ holds wrapped pieces. Clearing the flag makes the next call start from the
  // text's own lines again; otherwise old breaks would remain after the rectangle grew.
  lines_split_ = false;
  lines_.Clear();
  lines_.Reserve(fitted.lines.Count());
  for (const TextLine& line : fitted.lines) lines_.Push(line);
}

// Measures lines_ at the current size, so the answer reflects the last BuildLines.
Vector2 TextWidget::GetTextSize() const {
  const WidgetTextSize size =
      MeasureTextLines(GetLayoutStyle(), lines_.Data(), lines_.Count(), current_font_size_);
  return {size.width, size.height};
}

// Bit 1 of constraint_flags limits the width and bit 2 the height; a side without its bit counts
// as unlimited. The lines are split into local storage, so measuring doesn't disturb those Draw
// uses.
Vector2 TextWidget::Measure(Vector2 available, uint32_t constraint_flags) {
  WidgetTextSize limit{FLT_MAX, FLT_MAX};
  if ((constraint_flags & 1) != 0) limit.width = available.x - offset_.x;
  if ((constraint_flags & 2) != 0) limit.height = available.y - offset_.y;
  LocalLines lines;
  SplitInto(text_, lines);
  const TextLayoutStyle style = GetLayoutStyle();
  WidgetTextSize size{0.0f, 0.0f};
  // Wrapping needs a width to break at, so without that limit the lines are fitted unwrapped.
  if ((GetFlags() & WidgetFlags::WRAP_TEXT) != 0 && (constraint_flags & 1) != 0) {
    FitAndWrap(style, lines.Data(), lines.Count(), limit, nullptr, &size);
  } else {
    FitFontSize(style, lines.Data(), lines.Count(), limit, constraint_flags, &size);
  }
  // Never exactly 0 wide, so that an empty text still takes its place in a layout.
  return {size.width + 0.001f, size.height};
}

void TextWidget::Draw(WidgetDrawContext* context) {
  const FontProperties& properties = GetFontProperties();
  if (context == nullptr || properties.font == nullptr || lines_.IsEmpty() ||
      !(current_font_size_ > 0.0f)) {
    return;
  }
  float dpi = 1.0f;
  if (auto* workspace = ItemCast<WorkspaceWidget>(GetWorkspace())) dpi = workspace->GetDpiScale();
  const float px = dpi * current_font_size_;
  if (!(px > 0.0f)) return;
  // With a pixel size of 24 and a native height of 48 the scale is 0.5; a line spacing of 4 then
  // adds a step of 2, and lines start 26 apart.
  const float scale = px / properties.font->GetNativeHeight();
  const float step = scale * line_spacing_;
  const float ox = dpi * offset_.x;
  const float oy = dpi * offset_.y;

  const uint32_t font_colour = (context->widget_flags & WidgetFlags::DISABLED) != 0
                                   ? properties.style.disabled_color
                                   : properties.style.color;
  const uint32_t colour = TintTextColour(font_colour, context->colour);

  const WidgetRect& rect = GetScreenRect();
  const uint32_t flags = GetFlags();
  const auto n = static_cast<float>(lines_.Count());
  float y = rect.y + oy;
  if ((flags & WidgetFlags::VCENTER) != 0) {
    // The offset counts twice when centred vertically.
    y = rect.y + (rect.height - ((n - 1.0f) * step + n * px)) * 0.5f + 2.0f * oy;
  }
  WidgetMatrix identity;
  SetIdentity(identity);
  const bool clipped = IsClippingChildren();
  context->BeginTextPrimitive(properties, clipped ? 2 : 0, clipped ? &context->clip_rect : nullptr,
                              identity);
  for (const TextLine& line : lines_) {
    // An empty line draws nothing but still moves y on, which keeps blank lines visible.
    if (line.length != 0) {
      WidgetTextSize measured{0.0f, 0.0f};
      properties.font->MeasureTextWide(line.text, static_cast<int32_t>(line.length), measured,
                                       scale, &properties.style);
      float x = rect.x + ox;
      // Lines are aligned one by one. For a width of 200, a line of 60 and an x offset of 5,
      // centring starts it at 75 and right alignment at 135, where the offset pushes inwards.
      // Centring wins if both flags are set.
      if ((flags & WidgetFlags::CENTER) != 0) {
        x = rect.x + ox + (rect.width - measured.width) * 0.5f;
      } else if ((flags & WidgetFlags::RALIGN) != 0) {
        x = rect.x + rect.width - measured.width - ox;
      }
      context->DrawText(properties, {x, y}, px, line.text, static_cast<int32_t>(line.length),
                        colour, 0.0f);
    }
    y += step + px;
  }
  // Closes the primitive begun before the loop; an early return in between would leave it open.
  context->EndTextPrimitive(properties);
}

// The alpha comes from the draw colour alone; the one packed in the font colour is dropped.
uint32_t TintTextColour(uint32_t font_colour, const float (&context_colour)[4]) {
  const uint32_t alpha = SaturatingRound<uint8_t>(context_colour[3] * 255.0f);
  return (alpha << 24) | TintChannel(font_colour, 16, context_colour[0]) |
         TintChannel(font_colour, 8, context_colour[1]) |
         TintChannel(font_colour, 0, context_colour[2]);
}

RefPtr<TextWidget> CreateTextWidget(WidgetManager& manager, Widget* parent, WidgetSlotPtr* slot,
                                    uint32_t flags, const WidgetColor* color, int32_t z_order) {
  RefPtr<Widget> made =
      manager.CreateWidget(TextWidget::kClassHash, parent, slot, flags, color, z_order);
  // The result takes its own reference before `made` lets go of the widget.
  return RefPtr<TextWidget>(ItemCast<TextWidget>(made.Get()));
}

}  // namespace tsr
