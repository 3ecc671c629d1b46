#pragma once
// TextWidgetTooltip: the tooltip of a widget whose "Tooltip" is a TextWidgetTooltip container: a
// text shown in a text widget near the mouse, kept inside the workspace's right and bottom
// edges. TextWidgetTooltipClass makes both the tooltip (holding the container's "Text") and the
// text widget that shows it.

#include <cstdint>

#include "system/core/ref_count.h"
#include "system/strings/dyn_string.h"
#include "widgets/core/widget_tooltip.h"
#include "widgets/slots/widget_tooltip_class.h"

namespace tsr {

class TextWidget;
class TextWidgetTooltipClass;

class TextWidgetTooltip : public WidgetTooltip {
 public:
  // How far below and right of the mouse the box starts, in reference units.
  static constexpr float kCursorOffset = 16.0f;

  TextWidgetTooltip(TextWidgetTooltipClass* tooltip_class, const char* text);
  ~TextWidgetTooltip() override;

  // Sets the text of the tooltip widget (made on first use), measures it and shows it at the
  // mouse in the widget's workspace, moved inside the workspace's right and bottom edges.
  void Show(Widget* widget, void* argument) override;
  // Asks the workspace to show no tooltip, while it shows this one.
  void Hide() override;

  const DynStringBase& GetText() const { return text_; }
  // The text widget that shows the tooltip; null before the first Show.
  TextWidget* GetTooltipWidget() const;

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
  // A hidden text widget that ignores the cursor, above the workspace's other children, held
  // by the manager's root list; null without a manager or when it makes no text widget.
  Widget* CreateTooltipWidget(WidgetManager* manager) override;

  inline static uint32_t text_index = BaseClass::kNotFound;
};

}  // namespace tsr
