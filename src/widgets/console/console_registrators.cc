// The static class registrator of the console, linked whole into the programs that show it.
#include "widgets/classes/widget_class_registrator.h"
#include "widgets/console/console_widget.h"

namespace tsr {
namespace {

TSR_WIDGET_CLASS_REGISTRATOR(ConsoleWidgetClass);

}  // namespace
}  // namespace tsr
