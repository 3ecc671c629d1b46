/*
 * Turns a container of font settings into the style record that a widget draws its text with. The
 * registered rows give the static indices by which ApplyFontProperties reads the container, so
 * registration comes first. It settles the font name and force flag, resolves them to a font
 * through the manager, and then copies colours, outline, shadow, sharpness and the bold and italic
 * bits. ApplyLayoutFontProperties is a stricter entry to the same path that leaves the record
 * alone when there is no usable container.
 */
#include "widgets/ui/font_properties_class.h"

#include <algorithm>
#include <cmath>

#include "platform/numbers/saturating_cast.h"
#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_table.h"
#include "widgets/manager/widget_manager.h"

namespace tsr {

// The table is static because registration is given pointers into it and to the index variables. A
// setting added here also needs a line in ApplyFontProperties, or its value never reaches the
// record.
void FontPropertiesClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  using VT = VariableType;
  // The ranges are editor hints and do not bind a stored value, which is why the outline size is
  // clamped again when it is read.
  static const VariableRow kRows[] = {
      {.type = VT::kResourceName,
       .name = "Font",
       .editor_kind = "resourcePickerSimple",
       .range_text = "fnt",
       .description = "Font",
       .index = &font_index},
      {.type = VT::kBoolean,
       .name = "ForceFont",
       .editor_kind = "checkbox",
       .description = "Disable font override by language settings",
       .index = &force_font_index},
      {.type = VT::kColor,
       .name = "Color",
       .default_text = "1 1 1 1",
       .editor_kind = "colorPicker",
       .description = "Text color",
       .index = &color_index},
      {.type = VT::kBoolean,
       .name = "Italic",
       .editor_kind = "checkbox",
       .description = "Italic text",
       .index = &italic_index},
      {.type = VT::kBoolean,
       .name = "Bold",
       .editor_kind = "checkbox",
       .description = "Bold text",
       .index = &bold_index},
      {.type = VT::kColor,
       .name = "DisabledColor",
       .default_text = "0.6 0.6 0.6 1",
       .editor_kind = "colorPicker",
       .description = "Disabled text color",
       .index = &disabled_color_index},
      {.type = VT::kInteger,
       .name = "OutlineSize",
       .default_text = "0",
       .editor_kind = "slider",
       .range_text = "0 32 1",
       .description = "Text outline size",
       .index = &outline_size_index},
      {.type = VT::kColor,
       .name = "OutlineColor",
       .default_text = "0 0 0 1",
       .editor_kind = "colorPicker",
       .description = "Text outline color",
       .index = &outline_color_index},
      {.type = VT::kInteger,
       .name = "ShadowSize",
       .default_text = "0",
       .editor_kind = "slider",
       .range_text = "0 32 1",
       .description = "Text shadow size",
       .index = &shadow_size_index},
      {.type = VT::kColor,
       .name = "ShadowColor",
       .default_text = "0 0 0 1",
       .editor_kind = "colorPicker",
       .description = "Text shadow color",
       .index = &shadow_color_index},
      {.type = VT::kVector2,
       .name = "ShadowOffset",
       .editor_kind = "editbox",
       .description = "Text shadow offset",
       .index = &shadow_offset_index},
      {.type = VT::kScalar,
       .name = "ShadowOpacity",
       .default_text = "1",
       .editor_kind = "slider",
       .range_text = "0 1 0.01",
       .description = "Text shadow opacity",
       .index = &shadow_opacity_index},
      {.type = VT::kScalar,
       .name = "Sharpness",
       .default_text = "1",
       .editor_kind = "slider",
       .range_text = "0 3 0.01",
       .description = "Text sharpness",
       .index = &sharpness_index},
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

// Takes x, y, z and w as red, green, blue and alpha, and puts alpha in the top byte. The default
// disabled colour 0.6 0.6 0.6 1 gives 0.6 * 255 = 153 = 0x99 per colour channel, so 0xFF999999.
uint32_t PackTextColor(const Vector4& color) {
  const auto channel = [](float value) {
    // The mask keeps a channel from spilling into its neighbours but does not clamp: 2.0 gives 510
    // = 0x1FE, of which 0xFE is kept.
    return static_cast<uint32_t>(SaturatingRound<int32_t>(value * 255.0f)) & 0xFFu;
  };
  return channel(color.w) << 24 | channel(color.x) << 16 | channel(color.y) << 8 | channel(color.z);
}

// Reads the font name and the force flag from the record, so both must be set before the call.
void ResolveFont(FontProperties& record, WidgetManager* manager) {
  WidgetFont* font = manager != nullptr
                         ? manager->GetFont(record.font_name, 0, record.style.force_font ? 1 : 0)
                         : nullptr;
  record.SetFont(FontOrDefault(font, manager));
}

// With neither a font nor a manager the result is null, so callers must allow for a record without
// a font.
WidgetFont* FontOrDefault(WidgetFont* font, WidgetManager* manager) {
  return font != nullptr || manager == nullptr ? font : manager->GetDefaultFont();
}

namespace {

// A missing colour gives 0, which is black with zero alpha.
uint32_t ColorValue(const BaseContainer* container, uint32_t index) {
  const Vector4* color = container->GetValue<VariableType::kColor>(index);
  return color != nullptr ? PackTextColor(*color) : 0;
}

// Changes only the given bit, so bold and italic can be set in either order: bits 5 with bit 4
// turned off leave 1. The casts undo the widening to int.
void SetStyleBit(uint8_t& bits, uint8_t bit, bool on) {
  bits = on ? static_cast<uint8_t>(bits | bit) : static_cast<uint8_t>(bits & ~bit);
}

}  // namespace

// Fills the record in place. With a usable container the style fields read below are overwritten,
// while the font name may survive; without one the whole record starts afresh.
void ApplyFontProperties(FontProperties& record, const BaseContainer* container,
                         WidgetManager* manager, const ResourceName& default_font_name) {
  // Indices of another class would read unrelated variables: such a container counts as none.
  if (container != nullptr && (container->GetClass() == nullptr ||
                               !container->GetClass()->IsA(FontPropertiesClass::kClassHash))) {
    container = nullptr;
  }
  if (container == nullptr) {
    // The reset comes before default_font_name is read, so on this path the argument must not
    // refer to the record's own name, which would already be cleared.
    record = FontProperties();
    record.font_name = default_font_name;
    ResolveFont(record, manager);
    return;
  }
  using C = FontPropertiesClass;
  using VT = VariableType;
  // IsSet separates a container that says nothing about the font from one that sets it to nothing.
  // The first falls back to the default name or the record's present one; the second clears the
  // name.
  if (container->IsSet(C::font_index)) {
    const ResourceName* font = container->GetValue<VT::kResourceName>(C::font_index);
    record.font_name = font != nullptr ? *font : ResourceName();
  } else if (default_font_name.Get() != nullptr) {
    record.font_name = default_font_name;
  }
  WidgetTextStyle& style = record.style;
  // The flag is copied ahead of the other style fields because ResolveFont passes it to the
  // manager; resolving first would use the previous flag.
  style.force_font = container->GetValue<VT::kBoolean>(C::force_font_index);
  ResolveFont(record, manager);

  style.color = ColorValue(container, C::color_index);
  style.disabled_color = ColorValue(container, C::disabled_color_index);
  // Holds the size to the allowed range whatever the container stores: -5 becomes 0.
  style.outline_size =
      std::clamp(container->GetValue<VT::kInteger>(C::outline_size_index), 0, kMaxTextOutlineSize);
  style.outline_color = ColorValue(container, C::outline_color_index);
  style.shadow_size = container->GetValue<VT::kInteger>(C::shadow_size_index);
  style.shadow_color = ColorValue(container, C::shadow_color_index);
  style.shadow_opacity = container->GetValue<VT::kScalar>(C::shadow_opacity_index);
  // The offset is read through a pointer that may be null, in which case the shadow gets no
  // offset.
  const Vector2* offset = container->GetValue<VT::kVector2>(C::shadow_offset_index);
  style.shadow_offset_x = offset != nullptr ? offset->x : 0.0f;
  style.shadow_offset_y = offset != nullptr ? offset->y : 0.0f;
  style.sharpness = container->GetValue<VT::kScalar>(C::sharpness_index);
  // These two bits are changed in place, so other bits of style_bits keep their values.
  SetStyleBit(style.style_bits, kTextBold, container->GetValue<VT::kBoolean>(C::bold_index));
  SetStyleBit(style.style_bits, kTextItalic, container->GetValue<VT::kBoolean>(C::italic_index));
}

void ApplyLayoutFontProperties(FontProperties& record, const BaseContainer* container,
                               WidgetManager* manager) {
  // The same test as in ApplyFontProperties, but made first and with another outcome: there an
  // unsuitable container resets the record, here the record is kept.
  if (container == nullptr || container->GetClass() == nullptr ||
      !container->GetClass()->IsA(FontPropertiesClass::kClassHash)) {
    return;
  }
  // The record's own name is passed as the default, by reference. That works only because the
  // check above has ruled out the path that resets the record before reading the name.
  ApplyFontProperties(record, container, manager, record.font_name);
}

}  // namespace tsr
