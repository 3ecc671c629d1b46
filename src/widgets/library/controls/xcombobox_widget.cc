/*
 * Shows one entry of a text list between two arrows and steps through the list, wrapping at both
 * ends. Mouse and controller share one path: the arrow is noted in pressed_part_, a click event is
 * dispatched, and OnClick moves current_ and raises the change event. The controller steps only in
 * an active mode that SELECT toggles. Removing entries leaves current_ as it was, so drawing and
 * stepping go through ShownItem, which brings it into range. hot_part_ and a flag that lasts for
 * one draw tell Draw which arrow to show pushed.
 */
#include "widgets/library/controls/xcombobox_widget.h"

#include <algorithm>
#include <cmath>

#include "config/support/config_variable_table.h"
#include "reflection/containers/base_container.h"
#include "widgets/draw/draw_context.h"
#include "widgets/events/widget_event.h"
#include "widgets/imageset/image_set.h"
#include "widgets/layout/layout_rect.h"
#include "widgets/library/controls/control_class.h"
#include "widgets/library/layout/layout_slot_classes.h"
#include "widgets/manager/translate_widget_text.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/style/widget_style.h"
#include "widgets/ui/font_properties_class.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

constexpr int32_t kComboBoxFrameParts[9] = {0, 1, 2, 7, 8, 3, 6, 5, 4};
// Matches the upper end of the "Font Size" row's range_text; change the two together.
constexpr int32_t kMaxFontSize = 1000;

// Scales the top byte by a fade of 0 to 255. A fade of 255 leaves the alpha as it was: 200 * 255 +
// 255 is 51255, and shifted by 8 that is 200.
uint32_t ComboScaledAlpha(uint32_t colour, uint32_t fade) {
  const uint32_t alpha = std::min<uint32_t>(255, ((colour >> 24) * fade + 255) >> 8);
  return (colour & 0x00FFFFFFu) | (alpha << 24);
}

// The font colour times the context's colour per channel, with the context's alpha.
uint32_t TextColour(uint32_t font, uint32_t context) {
  // The font's own alpha is ignored, so the text fades with the widget.
  uint32_t out = context & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t c = (context >> shift) & 0xFFu;
    const uint32_t f = (font >> shift) & 0xFFu;
    // Dividing by 255 makes white neutral: a font channel of 255 leaves the context's channel
    // unchanged, while 128 with 128 gives 64.
    out |= (c * f / 255) << shift;
  }
  return out;
}

}  // namespace

void XComboBoxWidget::LoadFromSource(BaseContainer* source) {
  UIWidget::LoadFromSource(source);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  if (source_class == nullptr || !source_class->IsA(XComboBoxWidgetClass::kClassHash)) return;
  using C = XComboBoxWidgetClass;
  if (const auto* items = source->GetArray<VariableType::kStringArray>(C::items_index)) {
    // AddItem translates the texts and enforces kMaxItems; entries beyond the limit are dropped.
    // Items already in the list stay in front of the loaded ones.
    for (uint32_t i = 0; i < items->Count(); ++i) AddItem((*items)[i].c_str());
  }
  // The value read is forced into range here, whatever the source holds.
  font_size_ =
      std::clamp(source->GetValue<VariableType::kInteger>(C::font_size_index), 1, kMaxFontSize);
  ApplyLayoutFontProperties(GetFontProperties(),
                            source->GetValue<VariableType::kObject>(C::font_properties_index),
                            GetWidgetManager());
  // Falls back to the manager's font when the properties brought none. Without a font, Measure
  // ignores the items and Draw stops before the text.
  if (GetFontProperties().font == nullptr) {
    if (WidgetManager* manager = GetWidgetManager()) {
      GetFontProperties().SetFont(manager->GetDefaultFont());
    }
  }
  BindSourceCallback(WidgetEventChange::kClassHash, source, C::on_change_index);
}

void XComboBoxWidget::SetCurrentItem(int32_t index) {
  const auto count = static_cast<int32_t>(items_.size());
  if (count == 0) {
    current_ = 0;
    return;
  }
  // A negative index selects the last item, and so does one past the end: with three items, -1 and
  // 7 both give 2.
  current_ = index < 0 ? count - 1 : std::min(index, count - 1);
}

int32_t XComboBoxWidget::AddItem(const char* text) {
  // A full list is left untouched and reported as -1; otherwise the new item's index is returned.
  if (items_.size() >= kMaxItems) return -1;
  InvalidateLayout();
  UnicodeString shown;
  TranslateWidgetText(shown, *this, text != nullptr ? text : "");
  items_.push_back(std::move(shown));
  return static_cast<int32_t>(items_.size()) - 1;
}

void XComboBoxWidget::SetItem(int32_t index, const char* text) {
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) return;
  UnicodeString shown;
  TranslateWidgetText(shown, *this, text != nullptr ? text : "");
  // Compares the translated text, so setting what is already shown does not invalidate the layout.
  if (shown.sv() == items_[static_cast<size_t>(index)].sv()) return;
  InvalidateLayout();
  items_[static_cast<size_t>(index)] = std::move(shown);
}

// Leaves current_ alone. If it was 4 and the list is refilled with three items, ShownItem gives 2.
void XComboBoxWidget::ClearAll() {
  if (!items_.empty()) InvalidateLayout();
  items_.clear();
}

// current_ is a position and does not follow its item: with current_ 2, removing item 0 shows what
// used to be item 3, if there was one.
void XComboBoxWidget::RemoveItem(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) return;
  InvalidateLayout();
  items_.erase(items_.begin() + index);
}

const UnicodeString* XComboBoxWidget::GetItem(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) return nullptr;
  // Points into the list, so use it before the list is next changed.
  return &items_[static_cast<size_t>(index)];
}

// Gives -1 for an empty list, which Draw takes as nothing to write. The early return is needed
// because the clamp below would otherwise get an upper end of -1.
int32_t XComboBoxWidget::ShownItem() const {
  if (items_.empty()) return -1;
  return std::clamp(current_, 0, static_cast<int32_t>(items_.size()) - 1);
}

// A missing style, image set or entry counts as width 0, so callers can do their sums without
// checks.
float XComboBoxWidget::ImageWidth(int32_t state, int32_t part) const {
  const WidgetStyle* style = GetStyle();
  const ImageSet* set = style != nullptr ? style->GetImageSet() : nullptr;
  const ImageSetEntry* entry =
      set != nullptr ? set->GetEntry(style->GetStateImage(state, part)) : nullptr;
  return entry != nullptr ? entry->width : 0.0f;
}

float XComboBoxWidget::ImageHeight(int32_t state, int32_t part) const {
  const WidgetStyle* style = GetStyle();
  const ImageSet* set = style != nullptr ? style->GetImageSet() : nullptr;
  const ImageSetEntry* entry =
      set != nullptr ? set->GetEntry(style->GetStateImage(state, part)) : nullptr;
  return entry != nullptr ? entry->height : 0.0f;
}

// Looks at x alone; an arrow's zone is twice its image width. With a width of 200 and images 16
// wide, offsets below 32 are the left arrow, above 168 the right one, and the rest is neither. If
// the zones overlap on a narrow control, the left one wins.
int32_t XComboBoxWidget::HitPart(int32_t x) const {
  if (GetStyle() == nullptr) return kNone;
  const WidgetRect r = SnapRectToPixels(GetScreenRect(), 0);
  const float offset = static_cast<float>(x) - r.x;
  // Measures the same state's image whatever is being drawn, so the zones do not shift when the
  // look changes.
  if (offset < 2.0f * ImageWidth(kDisabled, kArrowLeftImage)) return kLeftArrow;
  if (offset > r.width - 2.0f * ImageWidth(kDisabled, kArrowRightImage)) return kRightArrow;
  return kNone;
}

bool XComboBoxWidget::OnMouseButtonDown(WidgetEventMouseButtonDown& event) {
  if (!IsEnabledInHierarchy() || event.widget != this) return false;
  // Records the arrow without stepping; the step waits for a release on the same part.
  pressed_part_ = HitPart(event.x);
  hot_part_ = pressed_part_;
  return false;
}

bool XComboBoxWidget::OnMouseMove(WidgetEventMouseMove& event) {
  // Sliding off the arrow clears hot_part_ but keeps pressed_part_, so the arrow pops up and goes
  // down again when the pointer returns.
  hot_part_ = kNone;
  WidgetManager* manager = GetWidgetManager();
  if (manager != nullptr && manager->GetPressedWidget(0) == this &&
      HitPart(event.x) == pressed_part_) {
    hot_part_ = pressed_part_;
  }
  return false;
}

bool XComboBoxWidget::OnMouseButtonUp(WidgetEventMouseButtonUp& event) {
  if (!IsEnabledInHierarchy() || event.widget != this) return false;
  WidgetManager* manager = GetWidgetManager();
  // Releasing on a different part than the one pressed cancels the click.
  if (manager == nullptr || manager->GetPressedWidget(event.button) != this ||
      HitPart(event.x) != pressed_part_) {
    return false;
  }
  // Keeps the widget alive if a handler drops the last other reference during the dispatch.
  RefPtr<Widget> hold(this);
  WidgetEventClick click(this, event.x, event.y, event.button);
  DispatchEvent(click);
  return true;
}

bool XComboBoxWidget::OnClick(WidgetEventClick& event) {
  if (event.widget != this) return false;
  const int32_t part = pressed_part_;
  // Cleared before the change event goes out, so a further click without a new press does not step
  // again.
  pressed_part_ = kNone;
  if (items_.empty()) return false;
  const auto count = static_cast<int32_t>(items_.size());
  // Starts from the item on screen, as current_ may lie past the end of a shortened list.
  const int32_t shown = ShownItem();
  // Wraps both ways: with three items, left from 0 gives 2 and right from 2 gives 3 % 3, which is
  // 0.
  if (part == kLeftArrow) current_ = shown == 0 ? count - 1 : shown - 1;
  if (part == kRightArrow) current_ = (shown + 1) % count;
  RefPtr<Widget> hold(this);
  WidgetEventChange change(this, 0, 0, 1);
  DispatchEvent(change);
  return true;
}

bool XComboBoxWidget::OnFocusLost(WidgetEventFocusLost& event) {
  // Otherwise the control would still be in stepping mode when the focus came back.
  if (event.widget == this) flags_ &= static_cast<uint8_t>(~kActive);
  return false;
}

bool XComboBoxWidget::OnController(WidgetEventController& event) {
  if (!IsEnabledInHierarchy() || event.widget != this) return UIWidget::OnController(event);
  const bool pressed = event.state == 1;
  if (pressed && event.control == ControlID::SELECT) flags_ ^= kActive;
  // These keys leave the stepping mode and still go on to UIWidget::OnController below.
  if (pressed && (event.control == ControlID::BACK || event.control == ControlID::UP ||
                  event.control == ControlID::DOWN)) {
    flags_ &= static_cast<uint8_t>(~kActive);
  }
  // Outside the active mode LEFT and RIGHT go to the base class; a SELECT press is consumed
  // because it has just toggled the mode.
  if (!IsActive() || !pressed ||
      (event.control != ControlID::LEFT && event.control != ControlID::RIGHT)) {
    return event.control == ControlID::SELECT && pressed ? true : UIWidget::OnController(event);
  }
  const int32_t part = event.control == ControlID::LEFT ? kLeftArrow : kRightArrow;
  // OnClick reads the arrow from pressed_part_, so it has to be set before the dispatch.
  pressed_part_ = part;
  hot_part_ = part;
  RefPtr<Widget> hold(this);
  WidgetEventClick click(this, event.x, event.y, 0);
  DispatchEvent(click);
  // OnClick has cleared the part. It is set again, with the flag, so the next Draw shows the arrow
  // pushed although no mouse button is down.
  pressed_part_ = part;
  hot_part_ = part;
  flags_ |= kControllerStep;
  return true;
}

Vector2 XComboBoxWidget::Measure(Vector2 available, uint32_t constraint_flags) {
  float height = static_cast<float>(font_size_);
  // The capped height is also the text size measured below, so a lower control asks for less width
  // too.
  if ((constraint_flags & 2u) != 0) height = std::min(height, available.y);
  float width = kMinWidth;
  const FontProperties& properties = GetFontProperties();
  if (properties.font != nullptr) {
    // Takes the widest item, not the shown one, so stepping through the list does not change the
    // desired size.
    for (const UnicodeString& item : items_) {
      WidgetTextSize size{0.0f, 0.0f};
      MeasureTextSize(&size, properties, item.c_str(), static_cast<int32_t>(item.Length()), height);
      width = std::max(width, size.width);
    }
  }
  // Reserves the right arrow's width on both sides: a text width of 120 with an image 16 wide
  // gives 152.
  if (GetStyle() != nullptr) width += 2.0f * ImageWidth(kNormal, kArrowRightImage);
  return {width, height};
}

// Needs a style, which Draw has checked before calling. It runs up to three times per draw, once
// for the base look and once for each overlay.
void XComboBoxWidget::DrawFrameAndArrows(WidgetDrawContext& context, const WidgetRect& r,
                                         int32_t frame_state, int32_t arrow_state, uint32_t colour,
                                         int32_t pushed) {
  const WidgetStyle& style = *GetStyle();
  DrawStyledFrame(context, r, style, frame_state, colour, kComboBoxFrameParts);
  WidgetMatrix identity;
  SetIdentity(identity);
  context.BeginPrimitive(6, style.GetImageSet(), identity);
  // A pushed arrow moves one unit right and one down; the same shift is added to x and y.
  const float left_shift = pushed == kLeftArrow ? 1.0f : 0.0f;
  const float right_shift = pushed == kRightArrow ? 1.0f : 0.0f;
  const float lh = ImageHeight(arrow_state, kArrowLeftImage);
  const float rh = ImageHeight(arrow_state, kArrowRightImage);
  // Centres the image vertically: a height of 40 with an image 16 high leaves 12 above it.
  context.DrawImageSetImage({r.x + left_shift, r.y + (r.height - lh) * 0.5f + left_shift},
                            style.GetStateImage(arrow_state, kArrowLeftImage), colour, false);
  context.DrawImageSetImage(
      {r.x + r.width - ImageWidth(arrow_state, kArrowRightImage) + right_shift,
       r.y + (r.height - rh) * 0.5f + right_shift},
      style.GetStateImage(arrow_state, kArrowRightImage), colour, false);
}

void XComboBoxWidget::Draw(WidgetDrawContext* context) {
  const WidgetStyle* style = GetStyle();
  if (context == nullptr || style == nullptr) return;
  const WidgetRect r = SnapRectToPixels(GetScreenRect(), context->widget_flags);
  const uint32_t colour = PackWidgetColour(context->colour);
  const bool disabled = !IsEnabled();
  // The frame takes the Normal look only while the control is active; otherwise it uses the
  // Disabled images, although the arrows stay Normal on an enabled control.
  const int32_t frame_state = !IsActive() || disabled ? kDisabled : kNormal;
  const int32_t arrow_state = disabled ? kDisabled : kNormal;
  WidgetManager* manager = GetWidgetManager();
  int32_t pushed = kNone;
  // Shows a push for a held mouse button with the pointer still on its arrow, or for a controller
  // step.
  if ((manager != nullptr && manager->GetPressedWidget(0) == this && pressed_part_ != kNone &&
       pressed_part_ == hot_part_) ||
      (flags_ & kControllerStep) != 0) {
    pushed = hot_part_;
  }
  // Cleared here so a controller step shows as pushed for a single draw.
  flags_ &= static_cast<uint8_t>(~kControllerStep);
  DrawFrameAndArrows(*context, r, frame_state, arrow_state, colour, pushed);
  if (auto* workspace = ItemCast<WorkspaceWidget>(GetWorkspace())) {
    const uint32_t fade = workspace->GetFocusFadeAlpha(this) >> 24;
    if (fade != 0) {
      DrawFrameAndArrows(*context, r, kFocus, kFocus, ComboScaledAlpha(colour, fade), pushed);
    }
  }
  const uint32_t hover = manager != nullptr ? manager->GetHighlightAlpha(this) >> 24 : 0;
  if ((context->widget_flags & kDrawFlagDisabled) == 0 && hover != 0) {
    // A style without Highlight images uses its Focus ones for the hover overlay.
    const int32_t overlay = style->GetStateItemCount(kHighlight) != 0 ? kHighlight : kFocus;
    DrawFrameAndArrows(*context, r, overlay, overlay, ComboScaledAlpha(colour, hover), pushed);
  }
  const int32_t shown = ShownItem();
  const FontProperties& properties = GetFontProperties();
  // Nothing has been begun on the context yet, so leaving here needs no matching end call.
  if (shown < 0 || properties.font == nullptr) return;
  const UnicodeString& text = items_[static_cast<size_t>(shown)];
  float scale = 1.0f;
  if (auto* workspace = ItemCast<WorkspaceWidget>(GetWorkspace())) scale = workspace->GetDpiScale();
  // The text is drawn at the workspace's DPI scale, while Measure works with the unscaled font
  // size.
  const float size = static_cast<float>(font_size_) * scale;
  WidgetTextSize measured{0.0f, 0.0f};
  MeasureTextSize(&measured, properties, text.c_str(), static_cast<int32_t>(text.Length()), size);
  const WidgetRect& rect = GetScreenRect();
  // Truncating the offset keeps the text a whole number of pixels from the rectangle's corner: 201
  // wide with a text of 100 gives 50, not 50.5.
  const Vector2 at{std::trunc((rect.width - measured.width) * 0.5f) + rect.x,
                   std::trunc((rect.height - measured.height) * 0.5f) + rect.y};
  const uint32_t font_colour = (context->widget_flags & kDrawFlagDisabled) != 0
                                   ? properties.style.disabled_color
                                   : properties.style.color;
  const bool clipped = IsClippingChildren();
  WidgetMatrix identity;
  SetIdentity(identity);
  // The clip rectangle is passed only when the widget clips its children; otherwise a long text
  // may run past the frame.
  context->BeginTextPrimitive(properties, clipped ? 2 : 0, clipped ? &r : nullptr, identity);
  context->DrawText(properties, at, size, text.c_str(), static_cast<int32_t>(text.Length()),
                    TextColour(font_colour, colour), 0.0f);
  context->EndTextPrimitive(properties);
}

XComboBoxWidgetClass::XComboBoxWidgetClass(const char* name, BaseClass* parent)
    : WidgetClassOf(name, parent) {
  RegisterStateNames(XComboBoxWidget::kStateNames);
  RegisterImagePartNames(XComboBoxWidget::kPartNames);
}

void XComboBoxWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kObject,
       .name = "FontProperties",
       .editor_kind = "object",
       .object_class = "FontProperties",
       .category = "XComboBox",
       .index = &font_properties_index,
       .category_sort_order = -50},
      {.type = VariableType::kInteger,
       .name = "Font Size",
       .default_text = "24",
       .editor_kind = "editbox",
       .range_text = "1 1000 1",
       .description = "Desired font size. Font will stay this size if possible.",
       .category = "XComboBox",
       .index = &font_size_index,
       .category_sort_order = -50},
      {.type = VariableType::kStringArray,
       .name = "items",
       .editor_kind = "localeeditbox",
       .description = "Items",
       .category = "XComboBox",
       .index = &items_index,
       .category_sort_order = -50},
      OnChangeRow(&on_change_index),
  };
  // Also turns "Ignore Cursor" off by default, which the mouse handlers rely on. The result is
  // dropped, as nothing more is added for this kind.
  RegisterControlVariables(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
