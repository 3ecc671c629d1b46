/*
 * Gives a widget a style taken from its class and the font record its text is drawn with. Loading
 * reads the style index and the focus setting from the source, and the style setters all end in
 * SetStyle, which alone replaces the style and fetches its font through the manager. OnSetup fills
 * in the default font if none has been found by then. The outline, shadow, bold and italic setters
 * write straight to the text record and do not ask for a new layout.
 */
#include "widgets/ui/ui_widget.h"

#include "reflection/containers/base_container.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/style/styled_widget_class.h"
#include "widgets/ui/font_properties_class.h"
#include "widgets/ui/ui_widget_class.h"

namespace tsr {

// Releases the text record before the style explicitly, so this order does not depend on how the
// members are declared.
UIWidget::~UIWidget() {
  text_.Release();
  style_.Release();
}

// Null when the widget's class is not a styled one; callers then treat the widget as having no
// style.
StyledWidgetClass* UIWidget::GetStyledClass() const {
  return ItemCast<StyledWidgetClass>(GetWidgetClass());
}

void UIWidget::LoadFromSource(BaseContainer* source) {
  Widget::LoadFromSource(source);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  // The variable indices used below belong to widget classes, so any other source stops here with
  // the style and focus flag unchanged.
  if (source_class == nullptr || !source_class->IsA(WidgetClass::kClassHash)) return;

  // Negative indices as well as those past the end give no style.
  const auto* styled = ItemCast<StyledWidgetClass>(source_class);
  WidgetStyle* style = nullptr;
  if (styled != nullptr) {
    style =
        styled->GetStyle(source->GetValue<VariableType::kInteger>(StyledWidgetClass::style_index));
  }
  SetStyle(style);

  // The class test comes first because no_focus_index has a meaning only in a UIWidgetClass
  // source; a plain styled class counts as focusable.
  const bool no_focus = source_class->IsA(UIWidgetClass::kClassHash) &&
                        source->GetValue<VariableType::kBoolean>(UIWidgetClass::no_focus_index);
  if (no_focus) {
    SetFlags(WidgetFlags::NOFOCUS);
  } else {
    // Cleared explicitly so that loading a second source does not keep the flag of the first.
    ClearFlags(WidgetFlags::NOFOCUS);
  }

  if (WidgetManager* manager = GetWidgetManager()) text_.SetFont(manager->GetDefaultFont());
}

const char* UIWidget::GetStyleName() const {
  return style_.Get() != nullptr ? style_->GetNameText() : "";
}

void UIWidget::OnSetup() {
  // A font chosen earlier, by a style for instance, is kept.
  if (text_.font != nullptr) return;
  if (WidgetManager* manager = GetWidgetManager()) text_.SetFont(manager->GetDefaultFont());
}

// Null removes the style, and a style without an image set counts as null. Only a real change
// invalidates the layout, but the font is fetched even for the same style, so a changed force_font
// takes effect.
void UIWidget::SetStyle(WidgetStyle* style) {
  if (style != nullptr && style->GetImageSet() == nullptr) style = nullptr;
  if (style != style_.Get()) {
    InvalidateLayout();
    style_ = RefPtr<WidgetStyle>(style);
  }
  // Without a style, or with one that names no font, the text keeps the font it has.
  if (style_.Get() == nullptr || style_->GetFont().Get() == nullptr) return;
  WidgetManager* manager = GetWidgetManager();
  text_.SetFont(manager != nullptr
                    ? manager->GetFont(style_->GetFont(), 0, text_.style.force_font ? 1 : 0)
                    : nullptr);
}

// A widget whose class is not styled loses its present style here, since null is passed on.
void UIWidget::SetStyleByName(const char* name) {
  const StyledWidgetClass* styled = GetStyledClass();
  SetStyle(styled != nullptr ? styled->FindStyle(name) : nullptr);
}

void UIWidget::ApplyDefaultStyle() {
  const StyledWidgetClass* styled = GetStyledClass();
  SetStyle(styled != nullptr ? styled->GetStyle(0) : nullptr);
}

// The size is stored as given, while ApplyFontProperties clamps it to 0 to kMaxTextOutlineSize;
// callers keep to that range themselves.
void UIWidget::SetTextOutline(int32_t size, uint32_t color) {
  text_.style.outline_size = size;
  text_.style.outline_color = color;
}

void UIWidget::SetTextShadow(int32_t size, uint32_t color, float opacity, float offset_x,
                             float offset_y) {
  WidgetTextStyle& style = text_.style;
  style.shadow_size = size;
  style.shadow_color = color;
  style.shadow_opacity = opacity;
  style.shadow_offset_x = offset_x;
  style.shadow_offset_y = offset_y;
}

// Changes only the italic bit, so bold is unaffected; SetTextBold works the same way on its own
// bit.
void UIWidget::SetTextItalic(bool italic) {
  text_.style.style_bits = italic ? static_cast<uint8_t>(text_.style.style_bits | kTextItalic)
                                  : static_cast<uint8_t>(text_.style.style_bits & ~kTextItalic);
}

void UIWidget::SetTextBold(bool bold) {
  text_.style.style_bits = bold ? static_cast<uint8_t>(text_.style.style_bits | kTextBold)
                                : static_cast<uint8_t>(text_.style.style_bits & ~kTextBold);
}

}  // namespace tsr
