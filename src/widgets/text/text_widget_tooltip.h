#pragma once
// TextWidgetTooltip: the tooltip of a widget whose "Tooltip" is a TextWidgetTooltip container: a
// text shown in a small dark panel near the mouse, kept inside the workspace's right and bottom
// edges. TextWidgetTooltipClass makes both the tooltip (holding its own copy of the container's
// "Text", which may go before the tooltip does) and the panel with a text child that shows it.

#include <cstdint>

#include "system/core/ref_count.h"
#include "system/math/math_types.h"
#include "system/strings/dyn_string.h"
#include "widgets/core/widget_tooltip.h"
#include "widgets/slots/widget_tooltip_class.h"

namespace tsr {

class TextWidget;
class WorkspaceWidget;
class TextWidgetTooltipClass;

class TextWidgetTooltip : public WidgetTooltip {
 public:
  // How far below and right of the mouse the box starts, in reference units.
  static constexpr float kCursorOffset = 16.0f;

  TextWidgetTooltip(TextWidgetTooltipClass* tooltip_class, const char* text);
  ~TextWidgetTooltip() override;

  // Shows the tooltip panel (made on first use) at the mouse in the widget's workspace.
  void Show(Widget* widget, void* argument) override;
  // Fills `panel` (a panel whose first child is a text widget; anything else shows nothing) with
  // the text and shows it at `position` (layout units), moved inside the workspace.
  void ShowIn(WorkspaceWidget* workspace, Widget* panel, Vector2 position);
  // Asks the workspace to show no tooltip, while it shows this one.
  void Hide() override;

  const DynStringBase& GetText() const { return text_; }
  // The panel that shows the tooltip; null before the first Show.
  Widget* GetTooltipWidget() const { return tooltip_widget_.Get(); }
  // The panel's text child; null before the first Show.
  TextWidget* GetTextWidget() const;

 private:
  TextWidgetTooltipClass* class_;
  DynStringBase text_;
  RefPtr<Widget> tooltip_widget_;
};

class TextWidgetTooltipClass : public WidgetTooltipClass {
  TSR_TYPED_ITEM(TextWidgetTooltipClass, WidgetTooltipClass);

 public:
  using WidgetTooltipClass::WidgetTooltipClass;

  // "Text", after the tooltip class's (none) or the parent's variables.
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  bool IsAbstract() const override { return false; }
  // A tooltip holding the container's "Text".
  WidgetTooltip* CreateTooltip(BaseContainer* container) override;
  // A hidden dark panel named "Text tooltip panel" with a light text child in a 128 x 32 slot;
  // it ignores the cursor and stands above the workspace's other children. Null without a
  // manager or when the manager makes no panel.
  Widget* CreateTooltipWidget(WidgetManager* manager) override;

  inline static uint32_t text_index = BaseClass::kNotFound;
};

}  // namespace tsr
