// Loading a widget's common properties from its widget source.
#include "reflection/containers/base_container.h"
#include "widgets/classes/widget_class.h"
#include "widgets/core/widget.h"
#include "widgets/core/widget_tooltip.h"
#include "widgets/slots/widget_tooltip_class.h"

namespace tsr {
namespace {

// A value outside the four cases matches nothing and yields 0, just as kFalse does.
uint32_t ClippingFlags(int32_t clipping) {
  switch (static_cast<WidgetClipping>(clipping)) {
    case WidgetClipping::kInherit:
      return WidgetFlags::INHERIT_CLIPPING;
    case WidgetClipping::kTrue:
      return WidgetFlags::CLIPCHILDREN;
    case WidgetClipping::kAncestor:
      return WidgetFlags::CLIPCHILDREN | WidgetFlags::DO_NOT_CLIP_RECT;
    case WidgetClipping::kFalse:
      break;
  }
  return 0;
}

}  // namespace

void Widget::LoadFromSource(BaseContainer* source) {
  // The property indices below belong to WidgetClass, so a source of another class is turned away
  // before any read and leaves the widget unchanged.
  if (source == nullptr || source->GetClass() == nullptr ||
      !source->GetClass()->IsA(WidgetClass::kClassHash)) {
    return;
  }
  using VT = VariableType;
  name_ = source->GetValue<VT::kString>(WidgetClass::name_index);

  // Styled widgets decide focus themselves: the common step always adds NOFOCUS.
  uint32_t flags = WidgetFlags::NOFOCUS;
  if (source->GetValue<VT::kBoolean>(WidgetClass::is_visible_index)) {
    flags |= WidgetFlags::VISIBLE;
  }
  // Enabled and pixel-perfect are stored inverted: a true property leaves its bit clear.
  if (!source->GetValue<VT::kBoolean>(WidgetClass::is_enabled_index)) {
    flags |= WidgetFlags::DISABLED;
  }
  if (source->GetValue<VT::kBoolean>(WidgetClass::ignore_cursor_index)) {
    flags |= WidgetFlags::IGNORE_CURSOR;
  }
  if (source->GetValue<VT::kBoolean>(WidgetClass::inherit_color_index)) {
    flags |= WidgetFlags::INHERIT_COLOR;
  }
  if (!source->GetValue<VT::kBoolean>(WidgetClass::is_pixel_perfect_index)) {
    flags |= WidgetFlags::NO_PIXEL_PERFECT;
  }
  flags |= ClippingFlags(source->GetValue<VT::kInteger>(WidgetClass::clipping_index));
  // Bits are only added here: a VISIBLE already in flags_ survives a source whose visibility
  // property is false.
  flags_ |= flags;

  SetZOrder(source->GetValue<VT::kInteger>(WidgetClass::z_order_index));

  // A null colour keeps the present color_, while opacity_ is overwritten either way.
  if (const Vector4* color = source->GetValue<VT::kColor>(WidgetClass::color_index)) {
    color_ = {color->x, color->y, color->z, color->w};
  }
  opacity_ = source->GetValue<VT::kScalar>(WidgetClass::opacity_index);

  BaseContainer* tooltip_source = source->GetValue<VT::kObject>(WidgetClass::tooltip_index);
  SetTooltip(CreateWidgetTooltip(tooltip_source));

  auto navigation = std::make_unique<WidgetNavigation>();
  bool any_rule = false;
  // The four entries are filled before it is known whether they are needed. Rules 0, 0, 2, 0 keep
  // the whole block, zero entries included; four zeros set navigation_ to null, which discards the
  // targets just read and any earlier navigation.
  for (uint32_t i = 0; i < 4; ++i) {
    WidgetNavigationEntry& entry = navigation->entries[i];
    entry.rule = source->GetValue<VT::kInteger>(WidgetClass::rule_indices[i]);
    entry.target = source->GetValue<VT::kString>(WidgetClass::target_indices[i]);
    any_rule |= entry.rule != 0;
  }
  navigation_ = any_rule ? std::move(navigation) : nullptr;

  // Type id and property index are paired by position, so both arrays must keep the same order.
  for (uint32_t i = 0; i < WidgetClass::kEventPropertyCount; ++i) {
    BindSourceCallback(WidgetClass::kEventTypeIds[i], source, WidgetClass::event_indices[i]);
  }
}

}  // namespace tsr
