/*
 * Implements two clickable boxes with captions that share the helpers for translating, drawing and
 * reporting. A mouse press is turned into a click event sent to the widget itself, and the click
 * handler changes the state; the controller path changes it directly. The setters store the new
 * state before raising the change event, so a handler reads the new value. Loading writes the
 * state fields without the setters, and drawing reads state, focus and style afresh each time.
 */
#include "widgets/library/checkbox_widget.h"

#include <algorithm>
#include <utility>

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

// The part names run clockwise from LeftTop with Center last, while this table lists them row by
// row: 0, 1, 2 on top, then 7, 8, 3 (Left, Center, Right), then 6, 5, 4 along the bottom.
constexpr int32_t kCheckBoxFrameParts[9] = {0, 1, 2, 7, 8, 3, 6, 5, 4};
const ParmEnumInteger kThreeStateOptions[] = {{"none", 0}, {"check", 1}, {"crossed", 2}, {}};

// Falls back to 1 when the widget has no workspace of the WorkspaceWidget type, so callers can
// multiply by the result without checking.
float DpiScaleOf(Widget& widget) {
  auto* workspace = ItemCast<WorkspaceWidget>(widget.GetWorkspace());
  return workspace != nullptr ? workspace->GetDpiScale() : 1.0f;
}

bool IsFocused(Widget& widget) {
  auto* workspace = ItemCast<WorkspaceWidget>(widget.GetWorkspace());
  return workspace != nullptr && workspace->GetFocusedWidget() == &widget;
}

// The caption becomes the translation of `text`; answers whether it changed.
bool SetCaption(UnicodeString& caption, const Widget& widget, const char* text) {
  // The translation is built in a separate string so it can be compared with the old caption
  // before replacing it; null text counts as empty.
  UnicodeString shown;
  TranslateWidgetText(shown, widget, text != nullptr ? text : "");
  if (shown.sv() == caption.sv()) return false;
  caption = std::move(shown);
  return true;
}

void DrawCaption(WidgetDrawContext& context, const FontProperties& properties,
                 const UnicodeString& text, float x, const WidgetRect& rect, float size,
                 bool disabled) {
  if (properties.font == nullptr || text.IsEmpty()) return;
  WidgetTextSize caption{0.0f, 0.0f};
  MeasureTextSize(&caption, properties, text.c_str(), static_cast<int32_t>(text.Length()), size);
  // Centres the caption vertically, but a caption taller than the widget starts at its top edge
  // and overflows downwards only. With y 10 and height 20, a 16 high caption starts at 12; a 30
  // high one would start at 5 and is held at 10.
  const float y = std::max((rect.height - caption.height) * 0.5f + rect.y, rect.y);
  WidgetMatrix identity;
  SetIdentity(identity);
  context.BeginTextPrimitive(properties, 0, nullptr, identity);
  context.DrawText(properties, {x, y}, size, text.c_str(), static_cast<int32_t>(text.Length()),
                   disabled ? properties.style.disabled_color : properties.style.color, 0.0f);
  context.EndTextPrimitive(properties);
}

void RaiseChange(Widget& widget, int32_t x, int32_t y) {
  // A change handler may drop the last other reference to the widget, so this one keeps it alive
  // until the dispatch returns.
  RefPtr<Widget> hold(&widget);
  WidgetEventChange event(&widget, x, y, 1);
  widget.DispatchEvent(event);
}

}  // namespace

void CheckBoxWidget::LoadFromSource(BaseContainer* source) {
  UIWidget::LoadFromSource(source);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  // The variable indexes below belong to this class's own registration, so a source of another
  // class keeps only what the base class loaded.
  if (source_class == nullptr || !source_class->IsA(CheckBoxWidgetClass::kClassHash)) return;
  using C = CheckBoxWidgetClass;
  SetText(source->GetValue<VariableType::kString>(C::text_index));
  ApplyLayoutFontProperties(GetFontProperties(),
                            source->GetValue<VariableType::kObject>(C::font_properties_index),
                            GetWidgetManager());
  // Written to the field because SetChecked would raise a change event during loading.
  checked_ = source->GetValue<VariableType::kBoolean>(C::checked_index);
  BindSourceCallback(WidgetEventChange::kClassHash, source, C::on_change_index);
}

void CheckBoxWidget::SetChecked(bool checked) {
  // Besides suppressing empty events, this ends the recursion when a change handler sets the same
  // state again.
  if (checked == checked_) return;
  checked_ = checked;
  // A toggle is complete at once.
  RaiseChange(*this, 0, 0);
}

void CheckBoxWidget::SetText(const char* text) {
  if (SetCaption(text_, *this, text)) InvalidateLayout();
}

bool CheckBoxWidget::OnClick(WidgetEventClick& event) {
  if (event.widget != this || !IsEnabled() || event.button != 0) return false;
  SetChecked(!checked_);
  return true;
}

// The result is true for every button while enabled, although OnClick acts on button 0 only; a
// right press is therefore consumed without toggling.
bool CheckBoxWidget::OnMouseButtonDown(WidgetEventMouseButtonDown& event) {
  if (!IsEnabled() || event.widget != this) return false;
  // Handlers of the click may release the widget, which has to outlive the dispatch.
  RefPtr<Widget> hold(this);
  WidgetEventClick click(this, event.x, event.y, event.button);
  DispatchEvent(click);
  return true;
}

bool CheckBoxWidget::OnController(WidgetEventController& event) {
  // Only state 1 of SELECT toggles; its other states and other controls go on to the base class.
  if (IsEnabled() && event.widget == this && event.control == ControlID::SELECT &&
      event.state == 1) {
    SetChecked(!checked_);
    return true;
  }
  return UIWidget::OnController(event);
}

Vector2 CheckBoxWidget::Measure(Vector2 available, uint32_t constraint_flags) {
  const FontProperties& properties = GetFontProperties();
  if (GetStyle() == nullptr || text_.IsEmpty() || properties.font == nullptr) return {0.0f, 0.0f};
  const float d = DpiScaleOf(*this);
  WidgetTextSize caption{0.0f, 0.0f};
  // The text is measured at the scaled size, so its width already includes the DPI scale and only
  // the box part is multiplied below. With a native height of 20 and a scale of 2, the box part is
  // (16 + 4) * 2 = 40, and the caption width is added to that.
  MeasureTextSize(&caption, properties, text_.c_str(), static_cast<int32_t>(text_.Length()),
                  kMeasureTextSize * d);
  const float box = properties.font->GetNativeHeight() * 0.8f + kCaptionGap;
  return {box * d + caption.width, std::max(0.0f, caption.height)};
}

void CheckBoxWidget::Draw(WidgetDrawContext* context) {
  const WidgetStyle* style = GetStyle();
  if (context == nullptr || style == nullptr) return;
  // The box uses the pixel-snapped position, while the height and the caption use the unsnapped
  // rectangle.
  const WidgetRect r = SnapRectToPixels(GetScreenRect(), context->widget_flags);
  const WidgetRect& rect = GetScreenRect();
  const float h = rect.height;
  const uint32_t colour = PackWidgetColour(context->colour);
  const bool disabled = (context->widget_flags & kDrawFlagDisabled) != 0 || !IsEnabled();
  // A square of four fifths of the height with a tenth left above and below: a 20 high widget gets
  // a 16 by 16 box, 2 below its top.
  const WidgetRect box{r.x, r.y + h * 0.099999994f, 0.8f * h, 0.8f * h};
  // Disabled outranks focus, so a disabled box is not highlighted even while it holds the focus.
  const int32_t state = disabled ? kDisabled : (IsFocused(*this) ? kHighlight : kNormal);
  DrawStyledFrame(*context, box, *style, state, colour, kCheckBoxFrameParts);
  // The mark is a second frame over the same rectangle, so it adds to the state's frame instead of
  // replacing it.
  if (checked_) DrawStyledFrame(*context, box, *style, kMark, colour, kCheckBoxFrameParts);
  // The caption is drawn at the widget's full height as text size, not at the fixed size Measure
  // uses.
  DrawCaption(*context, GetFontProperties(), text_,
              0.8f * h + rect.x + kCaptionGap * DpiScaleOf(*this), rect, h, disabled);
}

CheckBoxWidgetClass::CheckBoxWidgetClass(const char* name, BaseClass* parent)
    : WidgetClassOf(name, parent) {
  RegisterStateNames(CheckBoxWidget::kStateNames);
  RegisterImagePartNames(CheckBoxWidget::kPartNames);
}

void CheckBoxWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // Each row points at the static index through which LoadFromSource later reads that variable, so
  // a new property needs its row, its index and a read there.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kString,
       .name = "text",
       .default_text = "",
       .editor_kind = "localeeditbox",
       .description = "Text",
       .category = "CheckBox",
       .index = &text_index},
      {.type = VariableType::kObject,
       .name = "FontProperties",
       .editor_kind = "object",
       .object_class = "FontProperties",
       .category = "CheckBox",
       .index = &font_properties_index},
      {.type = VariableType::kBoolean,
       .name = "checked",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Checked",
       .category = "CheckBox",
       .index = &checked_index},
      OnChangeRow(&on_change_index),
  };
  RegisterControlVariables(*this, registry, parent, kRows, &FindObjectClass);
}

void ThreeStateCheckboxWidget::LoadFromSource(BaseContainer* source) {
  UIWidget::LoadFromSource(source);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  if (source_class == nullptr || !source_class->IsA(ThreeStateCheckboxWidgetClass::kClassHash)) {
    return;
  }
  using C = ThreeStateCheckboxWidgetClass;
  // No font variable is registered for this class, so the font properties are left as the base
  // class loaded them.
  SetText(source->GetValue<VariableType::kString>(C::text_index));
  // The layout's value is taken as it is, without an event.
  value_ = std::clamp(source->GetValue<VariableType::kInteger>(C::checked_index), 0, 2);
  BindSourceCallback(WidgetEventChange::kClassHash, source, C::on_change_index);
}

// The range is the caller's to keep, because Draw uses the value directly as a state index; clicks
// and the controller stay within 0 to 2 by taking the remainder.
void ThreeStateCheckboxWidget::SetValue(int32_t value) {
  if (value == value_) return;
  value_ = value;
  RaiseChange(*this, 0, 0);
}

void ThreeStateCheckboxWidget::SetText(const char* text) {
  if (SetCaption(text_, *this, text)) InvalidateLayout();
}

bool ThreeStateCheckboxWidget::OnClick(WidgetEventClick& event) {
  if (event.widget != this || !IsEnabled() || event.button != 0) return false;
  // Spans both events: the reference taken inside SetValue is gone before the second one is
  // raised.
  RefPtr<Widget> hold(this);
  // Crossed wraps round to none: (2 + 1) % 3 is 0.
  SetValue((value_ + 1) % 3);
  RaiseChange(*this, event.x, event.y);
  return true;
}

bool ThreeStateCheckboxWidget::OnMouseButtonDown(WidgetEventMouseButtonDown& event) {
  if (!IsEnabled() || event.widget != this) return false;
  RefPtr<Widget> hold(this);
  WidgetEventClick click(this, event.x, event.y, event.button);
  DispatchEvent(click);
  return true;
}

bool ThreeStateCheckboxWidget::OnController(WidgetEventController& event) {
  if (IsEnabled() && event.widget == this && event.control == ControlID::SELECT &&
      event.state == 1) {
    // Raises just the one event from SetValue, at position 0, 0, unlike a click.
    SetValue((value_ + 1) % 3);
    return true;
  }
  return UIWidget::OnController(event);
}

void ThreeStateCheckboxWidget::Draw(WidgetDrawContext* context) {
  const WidgetStyle* style = GetStyle();
  if (context == nullptr || style == nullptr) return;
  const WidgetRect r = SnapRectToPixels(GetScreenRect(), context->widget_flags);
  const WidgetRect& rect = GetScreenRect();
  const float h = rect.height;
  const uint32_t colour = PackWidgetColour(context->colour);
  const bool disabled = (context->widget_flags & kDrawFlagDisabled) != 0 || !IsEnabled();
  const int32_t state = disabled ? kDisabled : (IsFocused(*this) ? kHighlight : kEmpty);
  const ImageSet* set = style->GetImageSet();
  const ImageSetEntry* entry =
      set != nullptr ? set->GetEntry(style->GetStateImage(state, 0)) : nullptr;
  // Without an image set or entry the size is zero, and the caption then begins right after the
  // gap.
  const float image_height = entry != nullptr ? entry->height : 0.0f;
  const float image_width = entry != nullptr ? entry->width : 0.0f;
  // Lower than its image, the box is squeezed to a square of the widget's height.
  const bool fits = h >= image_height;
  // A 20 high image in a 30 high widget keeps its size and sits 5 down; in a 12 high widget it is
  // drawn 12 by 12 from the top.
  const Vector2 at{r.x, fits ? r.y + (h - image_height) * 0.5f : r.y};
  const Vector2 size = fits ? Vector2{image_width, image_height} : Vector2{h, h};
  WidgetMatrix identity;
  SetIdentity(identity);
  context->BeginPrimitive(6, set, identity);
  context->DrawImageSetImageSized(at, size, style->GetStateImage(state, 0), colour);
  // The values double as state indexes, since check and crossed share the numbers 1 and 2 with
  // their states. The mark goes over the base image at the same place and size.
  if (value_ != kNone) {
    context->DrawImageSetImageSized(at, size, style->GetStateImage(value_, 0), colour);
  }
  const FontProperties& properties = GetFontProperties();
  // The caption uses the font's native height whatever the widget's height; the 0 without a font
  // is never drawn with, as DrawCaption returns first.
  const float native = properties.font != nullptr ? properties.font->GetNativeHeight() : 0.0f;
  DrawCaption(*context, properties, text_, size.x + rect.x + kCaptionGap, rect, native, disabled);
}

ThreeStateCheckboxWidgetClass::ThreeStateCheckboxWidgetClass(const char* name, BaseClass* parent)
    : WidgetClassOf(name, parent) {
  RegisterStateNames(ThreeStateCheckboxWidget::kStateNames);
  RegisterImagePartNames(ThreeStateCheckboxWidget::kPartNames);
}

void ThreeStateCheckboxWidgetClass::RegisterVariables(ClassRegistry* registry,
                                                      const BaseClass* parent) {
  // The default of 0 is the "none" option, the same state a new widget starts in.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kString,
       .name = "text",
       .default_text = "",
       .editor_kind = "localeeditbox",
       .description = "Text",
       .category = "ThreeStateCheckBox",
       .index = &text_index,
       .category_sort_order = -50},
      {.type = VariableType::kInteger,
       .name = "checked",
       .default_text = "0",
       .editor_kind = "combobox",
       .options = kThreeStateOptions,
       .category = "ThreeStateCheckBox",
       .index = &checked_index,
       .category_sort_order = -50},
      OnChangeRow(&on_change_index),
  };
  RegisterControlVariables(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
