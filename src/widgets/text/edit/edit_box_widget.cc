/*
 * Implements the single-line edit box: it loads its properties, edits UTF-16 text, keeps the caret
 * in view and draws the result. Key, character and text input change text_, caret_ and anchor_,
 * then raise a change event. Deletions also leave the width they took away in removed_width_,
 * which UpdateScroll uses up to adjust scroll_ and caret_x_; Draw runs the same step before it
 * places the caret and the text. Measuring for the caret and drawing go through GetDisplayText, so
 * a masked box is laid out by its mask characters while edits apply to the real text.
 */
#include "widgets/text/edit/edit_box_widget.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "platform/input.h"
#include "platform/numbers/saturating_cast.h"
#include "reflection/containers/base_container.h"
#include "system/log/log.h"
#include "system/strings/utf.h"
#include "widgets/draw/draw_context.h"
#include "widgets/events/widget_event.h"
#include "widgets/imageset/image_set.h"
#include "widgets/layout/layout_rect.h"
#include "widgets/manager/translate_widget_text.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/style/widget_style.h"
#include "widgets/text/edit/edit_text.h"
#include "widgets/text/edit/word_scan.h"
#include "widgets/ui/font_properties_class.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

// The style's parts run clockwise from the top-left corner (0 to 7) with the centre last (8),
// while the frame wants them row by row. The left edge is therefore part 7, the one BorderOf
// measures.
constexpr int32_t kEditBoxFrameParts[9] = {0, 1, 2, 7, 8, 3, 6, 5, 4};
constexpr int32_t kLeftPart = 7;

// A widget outside a workspace is drawn unscaled.
float DpiScaleOf(const Widget& widget) {
  auto* workspace = ItemCast<WorkspaceWidget>(const_cast<Widget&>(widget).GetWorkspace());
  return workspace != nullptr ? workspace->GetDpiScale() : 1.0f;
}

std::u16string Translated(const Widget& widget, const std::string& text) {
  UnicodeString out;
  TranslateWidgetText(out, widget, text.c_str());
  return std::u16string(out.sv());
}

void ToUnicode(UnicodeString& out, const std::u16string& text) {
  out = UnicodeString(text.c_str());
}

}  // namespace

// ---- Loading and text ----

void EditBoxWidget::LoadFromSource(BaseContainer* source) {
  UIWidget::LoadFromSource(source);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  // The base properties are loaded from whatever source is given; a source of another class has
  // none of the indices read below, so the edit properties keep their values.
  if (source_class == nullptr || !source_class->IsA(EditBoxWidgetClass::kClassHash)) return;
  using C = EditBoxWidgetClass;
  SetText(source->GetValue<VariableType::kString>(C::text_index));
  SetEditFlag(kUsePlaceholder, source->GetValue<VariableType::kBoolean>(C::use_placeholder_index));
  SetPlaceholderText(source->GetValue<VariableType::kString>(C::placeholder_text_index));
  LoadKeyboardTexts(source, C::keyboard_title_index, C::keyboard_desc_index);
  if (const Vector4* colour = source->GetValue<VariableType::kColor>(C::placeholder_color_index)) {
    placeholder_colour_ = PackTextColor(*colour);
  }
  const char* obfuscation = source->GetValue<VariableType::kString>(C::obfuscation_index);
  // The first byte is the mask character; a null or empty property gives 0, which means the text
  // is shown as it is.
  obfuscation_ = obfuscation != nullptr ? obfuscation[0] : 0;
  horizontal_align_ = source->GetValue<VariableType::kInteger>(C::horizontal_align_index);
  vertical_align_ = source->GetValue<VariableType::kInteger>(C::vertical_align_index);
  SetEditFlag(kLimitVisible, source->GetValue<VariableType::kBoolean>(C::limit_visible_index));
  // Keeps the size in 1 to 1000, so a stored 0 becomes 1 and text scales never reach zero.
  font_size_ = std::clamp(source->GetValue<VariableType::kInteger>(C::font_size_index), 1, 1000);
  ApplyLayoutFontProperties(GetFontProperties(),
                            source->GetValue<VariableType::kObject>(C::font_properties_index),
                            GetWidgetManager());
  BindSourceCallback(WidgetEventChange::kClassHash, source, C::on_change_index);
}

// Translates again from the kept placeholder source. text_ is left alone: its untranslated form is
// not kept, and the user may have edited it.
void EditBoxWidget::RefreshText() {
  ToUnicode(placeholder_, Translated(*this, placeholder_source_));
  keyboard_.Refresh();
}

void EditBoxWidget::SetText(const char* text) {
  text_ = Translated(*this, text != nullptr ? text : "");
  // The limit counts UTF-16 units and applies after translation, which may change the length.
  if (text_.size() > kMaxTextLength) text_.resize(kMaxTextLength);
  if (IsInWriteMode()) {
    // Entered again, so an on-screen keyboard gets the new text.
    caret_x_ = 0.0f;
    scroll_ = 0.0f;
    caret_ = 0;
    previous_caret_ = 0;
    // EnterWriteMode shows the keyboard only when the flag is off, so it is cleared first.
    SetEditFlag(kWriteMode, false);
    EnterWriteMode();
  }
  // Entering again put the caret at 0. Moving the anchor along with the caret leaves no selection
  // reaching into the former text.
  caret_ = anchor_ = static_cast<uint32_t>(text_.size());
  InvalidateLayout();
}

void EditBoxWidget::SetPlaceholderText(const char* text) {
  placeholder_source_ = text != nullptr ? text : "";
  ToUnicode(placeholder_, Translated(*this, placeholder_source_));
}

// The mask has one unit for each unit of the text ("abc" with '*' gives "***"), so a caret index
// means the same position in both strings. The code that measures prefixes relies on that.
std::u16string EditBoxWidget::GetDisplayText() const {
  if (text_.empty() || obfuscation_ == 0) return text_;
  // Widened as a signed byte: 0x80-0xFF become U+FF80-U+FFFF.
  const auto unit = static_cast<char16_t>(static_cast<int16_t>(obfuscation_));
  return std::u16string(text_.size(), unit);
}

// ---- Write mode ----

void EditBoxWidget::EnterWriteMode() {
  // The keyboard is shown only on the change into write mode, but the caret and the view are reset
  // on every call. The anchor is not touched, so callers that want no selection must set it
  // themselves.
  if (!IsInWriteMode()) {
    keyboard_.Show(text_, obfuscation_ != 0);
    SetEditFlag(kWriteMode, true);
  }
  caret_x_ = 0.0f;
  scroll_ = 0.0f;
  caret_ = 0;
  previous_caret_ = 0;
}

void EditBoxWidget::StartWritingAtCaret(int32_t state) {
  // Read before EnterWriteMode sets caret_ to 0, and limited to the text in case it has become
  // shorter.
  const uint32_t caret = std::min(caret_, static_cast<uint32_t>(text_.size()));
  EnterWriteMode();
  // Entering puts the caret at the start and leaves the anchor: the key that started writing
  // would edit a selection the player never saw. It edits at the caret instead, with the view
  // scrolled to it first.
  caret_ = anchor_ = caret;
  // No deletion is pending here. With a width left over, UpdateScroll would take the caret's
  // former place from it instead of from previous_caret_, which is now 0. Scrolling from 0 to a
  // caret at 250 pixels in a 200 pixel view gives caret_x_ 200 and scroll_ 50.
  removed_width_ = 0.0f;
  ScrollToCaret(state);
}

// In a box that is already writing this just moves the caret to the end; the keyboard is not shown
// a second time.
void EditBoxWidget::ActivateWriteMode() {
  if (!IsInWriteMode()) EnterWriteMode();
  caret_ = anchor_ = static_cast<uint32_t>(text_.size());
}

bool EditBoxWidget::FinishEdit(uint8_t finished) {
  return RaiseEditChange(*this, finished);
}

// The text stays as typed. With scroll_ back at 0, the box shows its beginning again.
void EditBoxWidget::LeaveWriteMode() {
  SetEditFlag(kWriteMode, false);
  caret_x_ = 0.0f;
  scroll_ = 0.0f;
  caret_ = 0;
  previous_caret_ = 0;
}

// Erases the range between anchor and caret in either order: in "hello", anchor 4 and caret 1
// leave "ho" with both at 1. The width must be measured before the erase, while the units are
// still there, and on the shown text. Callers follow a true answer with ScrollToCaret, which uses
// that width up.
bool EditBoxWidget::DeleteSelection() {
  if (anchor_ == caret_) return false;
  const UnitRange selected = SelectionOf(anchor_, caret_, text_.size());
  const std::u16string shown = GetDisplayText();
  removed_width_ = WidthOf(shown, selected.hi) - WidthOf(shown, selected.lo);
  text_.erase(selected.lo, selected.Size());
  caret_ = anchor_ = selected.lo;
  return true;
}

// ---- Geometry ----

float EditBoxWidget::PixelSize() const {
  // Size 20 at a DPI scale of 1.5 gives 30 pixels.
  return static_cast<float>(font_size_) * DpiScaleOf(*this);
}

// Width of the first `count` units. A count past the end means the whole text, so a caret index
// can be passed unchecked; without a font every width is 0.
float EditBoxWidget::WidthOf(const std::u16string& text, uint32_t count) const {
  const FontProperties& properties = GetFontProperties();
  count = std::min(count, static_cast<uint32_t>(text.size()));
  if (properties.font == nullptr || count == 0) return 0.0f;
  WidgetTextSize size{0.0f, 0.0f};
  MeasureTextSize(&size, properties, text.data(), static_cast<int32_t>(count), PixelSize());
  return size.width;
}

// The text's inset is the width of the left edge image in that state; a missing style, set or
// entry means no inset.
float EditBoxWidget::BorderOf(int32_t state) const {
  const WidgetStyle* style = GetStyle();
  const ImageSet* set = style != nullptr ? style->GetImageSet() : nullptr;
  if (set == nullptr) return 0.0f;
  const ImageSetEntry* entry = set->GetEntry(style->GetStateImage(state, kLeftPart));
  return entry != nullptr ? entry->width : 0.0f;
}

// With x 10, width 200, border 4 and a text of 120, the start is 14 for left, 10 + 40 = 50 for
// centre and 10 + 76 = 86 for right. A text too wide for the box starts at rect.x in the last two
// cases, since the offset never goes below 0.
float EditBoxWidget::TextStartX(float text_width, const WidgetRect& rect, float border) const {
  switch (horizontal_align_) {
    case kAlignLeft:
      return rect.x + border;
    case kAlignCenter:
      return rect.x + std::max(0.0f, (rect.width - text_width) * 0.5f);
    case kAlignRight:
      return rect.x + std::max(0.0f, rect.width - text_width - border);
    default:
      LogPrintf(ERROR, GUI, "Invalid horizontal text alignment value %d", horizontal_align_);
      return rect.x;
  }
}

// Like TextStartX, but the border plays no part vertically. A text taller than the box starts at
// its top.
float EditBoxWidget::TextStartY(float text_height, const WidgetRect& rect) const {
  switch (vertical_align_) {
    case kAlignTop:
      return rect.y;
    case kAlignMiddle:
      return rect.y + std::max(0.0f, (rect.height - text_height) * 0.5f);
    case kAlignBottom:
      return rect.y + std::max(0.0f, rect.height - text_height);
    default:
      LogPrintf(ERROR, GUI, "Invalid vertical text alignment value %d", vertical_align_);
      return rect.y;
  }
}

WidgetRect EditBoxWidget::GetClipRect() const {
  if (IsDoNotClipRect()) return {0.0f, 0.0f, FLT_MAX, FLT_MAX};
  WidgetRect r = GetScreenRect();
  r.width = std::max(r.width, 0.0f);
  // A layout may yield a negative size; clipping then gets an empty rectangle.
  r.height = std::max(r.height, 0.0f);
  return r;
}

WidgetRect EditBoxWidget::GetChildClipRect() const {
  return GetClipRect();
}

// Turns a screen x into a caret index, using the border that the last Draw stored in text_border_.
// With three units of 10 pixels and no scroll, the middles are 5, 15 and 25: a point at 17 passes
// two of them and gives caret 2.
uint32_t EditBoxWidget::CaretIndexAt(float x) {
  const std::u16string shown = GetDisplayText();
  const auto length = static_cast<uint32_t>(shown.size());
  const float text_width = WidthOf(shown, length);
  const float a = x - TextStartX(text_width, GetScreenRect(), static_cast<float>(text_border_));
  if (text_width < a) return length;
  // The caret goes before the first unit whose middle (in scrolled coordinates) lies right of
  // the point. Widths grow with the prefix, so the middles do too: a binary search measures
  // about 2 log2(n) prefixes, where a walk would measure every one of a long text.
  uint32_t lo = 1;
  // One past the last unit stands for "no middle lies right of the point".
  uint32_t hi = length + 1;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    const float before = WidthOf(shown, mid - 1);
    const float middle = (WidthOf(shown, mid) - before) * 0.5f + before - scroll_;
    if (a < middle) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  // lo is past the text when no middle lies right of the point: the end.
  return lo - 1;
}

// Applies a caret move or deletion to the view at once instead of at the next Draw. removed_width_
// holds a single deletion, so a second key press before the next frame would overwrite the first
// one's width. Call it after text_ and caret_ have their new values.
void EditBoxWidget::ScrollToCaret(int32_t state) {
  if (GetStyle() == nullptr || GetFontProperties().font == nullptr) return;
  const std::u16string shown = GetDisplayText();
  UpdateScroll(state, shown, WidthOf(shown, static_cast<uint32_t>(shown.size())),
               GetScreenRect().width);
}

// scroll_ is how much of the text is hidden on the left and caret_x_ is the caret's place in the
// view, so together they make the width of the text before the caret. Each branch keeps that sum
// while choosing which of the two absorbs the change.
void EditBoxWidget::UpdateScroll(int32_t state, const std::u16string& shown, float text_width,
                                 float box_width) {
  const float cw = WidthOf(shown, caret_);
  const float visible = box_width - 2.0f * BorderOf(state);
  const float removed = removed_width_;
  if (caret_ == previous_caret_) {
    if (removed <= 0.0f) {
      previous_caret_ = caret_;
      return;
    }
    // Text went from behind a caret that stayed. If the rest now ends inside the view, it slides
    // right to fill the gap: scroll_ 50 and a removed width of 10 give 40, and caret_x_ grows by
    // 10. Otherwise the view can stay.
    if (scroll_ > 0.0f && text_width - scroll_ <= visible) {
      const float s2 = std::max(0.0f, scroll_ - removed);
      caret_x_ += scroll_ - s2;
      scroll_ = s2;
    }
  } else {
    // Where the caret was before. After a deletion its old index may lie past the shorter text, so
    // the old place is rebuilt as the present width plus what was removed.
    const float g = removed <= 0.0f ? WidthOf(shown, previous_caret_) : cw + removed;
    const float nx = cw - g + caret_x_;
    // Past the right edge the caret stops there and the text moves on: from 195 in a view of 200,
    // a unit 10 wide gives 205, so caret_x_ becomes 200 and scroll_ grows by 5.
    if (nx > visible) {
      caret_x_ = visible;
      scroll_ += nx - visible;
    } else if (nx >= 0.0f) {
      // The hidden text on the left comes back in place of the removed piece and the caret stands
      // still. If there is too little of it, the caret takes the rest: scroll_ 6 and a removed
      // width of 10 leave scroll_ 0 and the caret 4 further left.
      if (removed > 0.0f && scroll_ > 0.0f && text_width - scroll_ <= visible) {
        scroll_ -= removed;
        if (scroll_ < 0.0f) {
          caret_x_ += scroll_;
          scroll_ = 0.0f;
        }
      } else {
        caret_x_ = nx;
      }
    } else {
      // Left of the view, nx is negative: from caret_x_ 3, a step of 10 back gives -7, so the
      // caret stops at 0 and scroll_ drops by 7.
      caret_x_ = 0.0f;
      scroll_ += nx;
    }
  }
  // The deletion is now accounted for; left set, the next Draw would apply it again.
  removed_width_ = 0.0f;
  previous_caret_ = caret_;
}

Vector2 EditBoxWidget::Measure(Vector2 available, uint32_t constraint_flags) {
  const FontProperties& properties = GetFontProperties();
  if (properties.font == nullptr) return {0.0f, 0.0f};
  // Size 20 in a font with a native height of 40 gives a scale of 0.5.
  const float scale = static_cast<float>(font_size_) / properties.font->GetNativeHeight();
  WidgetTextSize text{0.0f, 0.0f};
  if (!text_.empty()) {
    properties.font->MeasureTextWide(text_.data(), static_cast<int32_t>(text_.size()), text, scale,
                                     &properties.style);
  }
  if (GetStyle() != nullptr) {
    text.width += 3.0f * BorderOf(IsEnabledInHierarchy() ? kNormal : kDisabled);
  }
  WidgetTextSize space{1.0f, 1.0f};
  properties.font->MeasureTextWide(u" ", 1, space, scale, &properties.style);
  // An empty text still gets the size of a space, so the box does not collapse.
  return {std::max(text.width, space.width), std::max(text.height, space.height)};
}

// ---- Drawing ----

void EditBoxWidget::Draw(WidgetDrawContext* context) {
  const WidgetStyle* style = GetStyle();
  const FontProperties& properties = GetFontProperties();
  if (context == nullptr || style == nullptr || properties.font == nullptr) return;
  const WidgetRect r = SnapRectToPixels(GetScreenRect(), context->widget_flags);
  const int32_t state = (context->widget_flags & kDrawFlagDisabled) != 0 ? kDisabled : kNormal;
  DrawStyledFrame(*context, r, *style, state, PackWidgetColour(context->colour),
                  kEditBoxFrameParts);
  auto* workspace = ItemCast<WorkspaceWidget>(GetWorkspace());
  const uint32_t fade = workspace != nullptr ? workspace->GetFocusFadeAlpha(this) >> 24 : 0;
  if (fade != 0) {
    const uint32_t alpha = SaturatingRound<uint8_t>(context->colour[3] * 255.0f);
    // Multiplies two alphas of 0 to 255, rounding up so that full times full stays full: (255 *
    // 255 + 255) / 256 = 255. A fade of 128 at full alpha gives 128.
    const uint32_t focus_alpha = std::min(255u, (fade * alpha + 255u) / 256u);
    const uint32_t rgb = PackWidgetColour(context->colour) & 0x00FFFFFFu;
    DrawStyledFrame(*context, r, *style, kFocus, focus_alpha << 24 | rgb, kEditBoxFrameParts);
  }
  const std::u16string shown = GetDisplayText();
  const float px = PixelSize();
  WidgetTextSize text{0.0f, 0.0f};
  if (IsInWriteMode() || !shown.empty()) {
    MeasureTextSize(&text, properties, shown.data(), static_cast<int32_t>(shown.size()), px);
  }
  const float border = BorderOf(state);
  const float x0 = TextStartX(text.width, r, border);
  const float y0 = TextStartY(text.height, r);
  const uint32_t base =
      state == kDisabled ? properties.style.disabled_color : properties.style.color;
  // Tints one channel of the font's colour with the context's: 128 at 0.5 becomes 64. The alpha
  // comes from the context alone.
  const auto channel = [&](int shift, int index) {
    const uint32_t c = (base >> shift) & 0xFF;
    return uint32_t{SaturatingRound<uint8_t>(static_cast<float>(c) * context->colour[index])}
           << shift;
  };
  const uint32_t colour = channel(16, 0) | channel(8, 1) | channel(0, 2) |
                          uint32_t{SaturatingRound<uint8_t>(context->colour[3] * 255.0f)} << 24;
  if (IsInWriteMode()) {
    // Must run before anything is placed: the caret, the selection and the text below all use the
    // scroll_ or caret_x_ it sets.
    UpdateScroll(state, shown, text.width, r.width);
    DrawCaretAndSelection(*context, shown, x0, y0, px, colour);
  }
  WidgetRect clip = GetChildClipRect();
  clip.x += border;
  // The clip loses the border on both sides, and a box narrower than two borders gets an empty one
  // instead of a negative width.
  clip.width = std::max(0.0f, clip.width - 2.0f * border);
  clip = IntersectRects(clip, context->clip_rect);
  const WidgetRect* text_clip = IsClippingChildren() ? &clip : nullptr;
  if (!shown.empty()) {
    WidgetMatrix identity;
    SetIdentity(identity);
    context->BeginTextPrimitive(properties, text_clip != nullptr ? 2 : 0, text_clip, identity);
    context->DrawText(properties, {x0 - scroll_, y0}, px, shown.data(),
                      static_cast<int32_t>(shown.size()), colour, 0.0f);
    context->EndTextPrimitive(properties);
  } else if ((edit_flags_ & kUsePlaceholder) != 0 && !IsInWriteMode()) {
    DrawPlaceholder(*context, r, border, px, text_clip);
  }
  // Kept for CaretIndexAt, so a click is measured from the same border as the text on screen.
  text_border_ = SaturatingCast<int32_t>(border);
}

// Runs before the text is drawn, so the selection lies behind the letters. caret_x_ already allows
// for the scroll, while the selection's edges are text widths and need scroll_ taken off: x0 10, a
// prefix of 60 and scroll_ 50 put the left edge at 20.
void EditBoxWidget::DrawCaretAndSelection(WidgetDrawContext& context, const std::u16string& shown,
                                          float x0, float y0, float px, uint32_t colour) {
  WidgetManager* manager = GetWidgetManager();
  const float uv[2] = {1.0f, 1.0f};
  if (manager != nullptr && manager->IsCaretVisible()) {
    const Vector2 line[2] = {{x0 + caret_x_, y0}, {x0 + caret_x_, y0 + px}};
    context.DrawLine(PointArrayView{line, 2}, colour, 1.0f, {0.0f, 0.0f}, 1.0f, false, nullptr, uv);
  }
  if (anchor_ == caret_) return;
  const uint32_t lo = std::min(anchor_, caret_);
  const uint32_t hi = std::max(anchor_, caret_);
  const float sx = WidthOf(shown, lo);
  const float sw = WidthOf(shown, hi) - sx;
  const float left = x0 + sx - scroll_;
  const Vector2 quad[4] = {{left, y0}, {left + sw, y0}, {left + sw, y0 + px}, {left, y0 + px}};
  context.FillPolygon(PointArrayView{quad, 4}, kSelectionColour, {0.0f, 0.0f}, 1.0f);
}

// Aligned by its own width and never scrolled, since scroll_ belongs to the typed text.
void EditBoxWidget::DrawPlaceholder(WidgetDrawContext& context, const WidgetRect& r, float border,
                                    float px, const WidgetRect* clip) {
  const FontProperties& properties = GetFontProperties();
  const auto length = static_cast<int32_t>(placeholder_.Length());
  if (length == 0) return;
  WidgetTextSize size{0.0f, 0.0f};
  MeasureTextSize(&size, properties, placeholder_.c_str(), length, px);
  WidgetMatrix identity;
  SetIdentity(identity);
  context.BeginTextPrimitive(properties, clip != nullptr ? 2 : 0, clip, identity);
  context.DrawText(properties, {TextStartX(size.width, r, border), TextStartY(size.height, r)}, px,
                   placeholder_.c_str(), length, placeholder_colour_, 0.0f);
  context.EndTextPrimitive(properties);
}

// ---- Keyboard ----

bool EditBoxWidget::OnKeyDown(uint32_t key, uint32_t modifiers) {
  NotifyTextInput();
  // A change handler may release the box: it stays until this returns.
  RefPtr<Widget> hold(this);
  const int32_t state = OwnState();
  const bool extend = (modifiers & kKeyModifierShift) != 0;
  const bool words = (modifiers & kKeyModifierCtrl) != 0;
  const auto length = static_cast<uint32_t>(text_.size());
  // Call after moving the caret. Without Shift the anchor follows and the selection is gone; with
  // Shift it stays, so anchor 2 and caret 5 become 2 and 4 after Left.
  const auto place_anchor = [&] {
    if (!extend) anchor_ = caret_;
  };
  switch (key) {
    case static_cast<uint32_t>(InputKey::kBackspace): {
      if (!IsInWriteMode()) StartWritingAtCaret(state);
      // Ctrl with no selection makes one: the caret goes back to the word's start while the anchor
      // stays, and DeleteSelection removes the span between. The limit keeps the scan's start on
      // an existing unit, so a caret at the end of five units scans from 4.
      if (anchor_ == caret_ && words && length > 0) {
        caret_ = ScanBack(text_, std::min(caret_, length - 1));
      }
      if (DeleteSelection()) {
        ScrollToCaret(state);
      } else if (caret_ > 0 && caret_ <= text_.size()) {
        const std::u16string shown = GetDisplayText();
        // Measured before the erase, while the unit is still in the shown text. In "abc" with the
        // caret at 2, this takes "b" and leaves "ac" with the caret at 1.
        removed_width_ = WidthOf(shown, caret_) - WidthOf(shown, caret_ - 1);
        --caret_;
        text_.erase(caret_, 1);
        anchor_ = caret_;
        ScrollToCaret(state);
      }
      return RaiseEditChange(*this, 0);
    }
    // Reports a finished edit but leaves write mode on, unlike OnInputFinished.
    case static_cast<uint32_t>(InputKey::kReturn):
      return RaiseEditChange(*this, 1);
    case static_cast<uint32_t>(InputKey::kLeft):
      if (!IsInWriteMode()) return false;
      // The arrow keys change the indices alone; the next Draw scrolls the view to the new caret.
      if (caret_ > 0) {
        --caret_;
        if (words) caret_ = ScanBack(text_, caret_);
      }
      place_anchor();
      return true;
    case static_cast<uint32_t>(InputKey::kRight):
      if (!IsInWriteMode()) return false;
      if (caret_ < length) {
        ++caret_;
        if (words) caret_ = ScanForward(text_, caret_);
      }
      place_anchor();
      return true;
    case static_cast<uint32_t>(InputKey::kHome):
      caret_ = 0;
      place_anchor();
      return true;
    case static_cast<uint32_t>(InputKey::kEnd):
      caret_ = length;
      place_anchor();
      return true;
    case static_cast<uint32_t>(InputKey::kDelete): {
      if (!IsInWriteMode()) StartWritingAtCaret(state);
      // As for Backspace, the span from the anchor to the scanned caret becomes the selection to
      // delete.
      if (anchor_ == caret_ && words) caret_ = ScanForward(text_, caret_);
      if (DeleteSelection()) {
        ScrollToCaret(state);
      } else if (caret_ < text_.size()) {
        const std::u16string shown = GetDisplayText();
        // The unit after the caret goes and the caret stays, so UpdateScroll learns of the change
        // from this width alone.
        removed_width_ = WidthOf(shown, caret_ + 1) - WidthOf(shown, caret_);
        text_.erase(caret_, 1);
        anchor_ = caret_;
        ScrollToCaret(state);
      }
      return RaiseEditChange(*this, 0);
    }
    default:
      return false;
  }
}

bool EditBoxWidget::OnChar(uint32_t character) {
  if (!IsInWriteMode()) return false;
  RefPtr<Widget> hold(this);
  // Handlers see the key press first, and one that answers true keeps the character out of the
  // text.
  WidgetEventKeyPress press(this, 0, 0, character);
  if (DispatchEvent(press)) return true;
  // A handler may have ended write mode or changed the text: go on from what is there now.
  if (!IsInWriteMode()) return true;
  // Turns away control characters, and code points that do not fit in one UTF-16 unit.
  if (character < 32 || character == 127 || character > 0xFFFF) return false;
  // The selection goes before the width check, so replacing text in a full box is judged by what
  // remains. It also has to be scrolled before the insertion, which moves the caret again.
  if (DeleteSelection()) ScrollToCaret(OwnState());
  const FontProperties& properties = GetFontProperties();
  if ((edit_flags_ & kLimitVisible) != 0 && properties.font != nullptr) {
    const float scale = static_cast<float>(font_size_) / properties.font->GetNativeHeight();
    WidgetTextSize size{0.0f, 0.0f};
    if (!text_.empty()) {
      properties.font->MeasureTextWide(text_.data(), static_cast<int32_t>(text_.size()), size,
                                       scale, &properties.style);
    }
    // The font's width metric stands in for the new character. A box of 100 with a text of 92 and
    // a metric of 10 is full, and the key counts as handled.
    if (GetScreenRect().width <=
        size.width + static_cast<float>(properties.font->GetWidthMetric())) {
      return true;
    }
  }
  const char16_t unit = static_cast<char16_t>(character);
  InsertAtCaret(std::u16string_view(&unit, 1));
  RaiseEditChange(*this, 0);
  return true;
}

void EditBoxWidget::InsertAtCaret(std::u16string_view units) {
  caret_ = std::min(caret_, static_cast<uint32_t>(text_.size()));
  // The inner limit keeps the unsigned subtraction from wrapping if the text is ever over the
  // maximum. With room for 3 units, "hello" goes in as "hel".
  const size_t room = kMaxTextLength - std::min<size_t>(kMaxTextLength, text_.size());
  units = units.substr(0, std::min(room, units.size()));
  text_.insert(caret_, units);
  caret_ += static_cast<uint32_t>(units.size());
  anchor_ = caret_;
}

bool EditBoxWidget::OnTextInput(const std::u16string& text) {
  if (!IsInWriteMode()) return false;
  RefPtr<Widget> hold(this);
  if (DeleteSelection()) ScrollToCaret(OwnState());
  // The whole run goes in as one insertion and raises one change event, not one per character.
  InsertAtCaret(PrintableUnits(text));
  RaiseEditChange(*this, 0);
  return true;
}

bool EditBoxWidget::OnClearText() {
  RefPtr<Widget> hold(this);
  caret_ = anchor_ = 0;
  // Brings the view to the start before the deletion. UpdateScroll would otherwise take the
  // caret's former place to be the end of the removed text, which is wrong for a caret in the
  // middle.
  ScrollToCaret(OwnState());
  anchor_ = static_cast<uint32_t>(text_.size());
  if (DeleteSelection()) ScrollToCaret(OwnState());
  RaiseEditChange(*this, 0);
  return true;
}

std::u16string EditBoxWidget::GetSelectedText() {
  // A masked box gives out no selected text, because the substring below would be the real one.
  if (obfuscation_ != 0) return {};
  const UnitRange selected = SelectionOf(anchor_, caret_, text_.size());
  return text_.substr(selected.lo, selected.Size());
}

// ---- Mouse, focus and controller ----

bool EditBoxWidget::OnFocus(WidgetEventFocus& event) {
  if (event.widget != this) return false;
  NotifyTextInput();
  // Focus starts without a selection; the base class gives the keyboard taken below back when the
  // focus goes.
  anchor_ = caret_;
  if (InputManager* input = GetInputManager()) input->SetKeyboardListener(this);
  return false;
}

bool EditBoxWidget::OnMouseButtonDown(WidgetEventMouseButtonDown& event) {
  if (event.button != 0) return false;
  EnterWriteMode();
  NotifyTextInput();
  if (!text_.empty()) {
    // Starts the drag that OnMouseMove continues: the anchor stays at the pressed position while
    // the caret follows the pointer. An empty text has nothing to select, so no drag begins.
    mouse_selecting_ = true;
    caret_ = anchor_ = CaretIndexAt(static_cast<float>(event.x));
  } else {
    caret_ = 0;
  }
  return true;
}

}  // namespace tsr
