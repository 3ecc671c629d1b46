// The static class registrators of the widget library, in the engine's start-up order (among
// registrators of equal order the list keeps the last constructed first).
#include "reflection/class_registrator.h"
#include "widgets/classes/widget_class_registrator.h"
#include "widgets/library/button_widget.h"
#include "widgets/library/checkbox_widget.h"
#include "widgets/library/layout_slot_classes.h"
#include "widgets/library/scroll_layout_widget.h"
#include "widgets/library/window_widget.h"

namespace tsr {
namespace {

constexpr const char* kWidgetManagerModule = "WidgetManager";

TSR_CLASS_REGISTRATOR(ButtonWidgetSlotClass, kWidgetManagerModule);
TSR_CLASS_REGISTRATOR(GridWidgetSlotClass, kWidgetManagerModule);
TSR_CLASS_REGISTRATOR(LayoutSlotClass, kWidgetManagerModule);
TSR_CLASS_REGISTRATOR(OverlayWidgetSlotClass, kWidgetManagerModule);
TSR_WIDGET_CLASS_REGISTRATOR(ScrollLayoutWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(ButtonWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(CheckBoxWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(WindowWidgetClass);

}  // namespace
}  // namespace tsr
