// The static class registrators of the text widgets and the script registrator of their natives, in
// the engine's start-up order (among registrators of equal order the list keeps the last
// constructed first).
#include "reflection/classes/class_registrator.h"
#include "widgets/classes/widget_class_registrator.h"
#include "widgets/text/edit/edit_box_natives.h"
#include "widgets/text/edit/edit_box_widget.h"
#include "widgets/text/edit/multiline_edit_box_natives.h"
#include "widgets/text/edit/multiline_edit_box_widget.h"
#include "widgets/text/rich_text_widget_class.h"
#include "widgets/text/script/rich_text_widget_natives.h"
#include "widgets/text/script/text_widget_natives.h"
#include "widgets/text/text_widget_class.h"
#include "widgets/text/text_widget_tooltip.h"

namespace tsr {
namespace {

constexpr const char* kWidgetManagerModule = "WidgetManager";

TSR_WIDGET_CLASS_REGISTRATOR(TextWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(EditBoxWidgetClass);
TSR_CLASS_REGISTRATOR(TextWidgetTooltipClass, kWidgetManagerModule);
TSR_WIDGET_CLASS_REGISTRATOR(RichTextWidgetClass);
TSR_WIDGET_CLASS_REGISTRATOR(MultilineEditBoxWidgetClass);

}  // namespace

LibraryKindRegistrator TextWidgetRegistrator("TextWidget", kTextWidgetNatives);
LibraryKindRegistrator RichTextWidgetRegistrator("RichTextWidget", kRichTextWidgetNatives);
LibraryKindRegistrator EditBoxWidgetRegistrator("EditBoxWidget", kEditBoxNatives);
LibraryKindRegistrator MultilineEditBoxWidgetRegistrator("MultilineEditBoxWidget",
                                                         kMultilineEditBoxNatives);

}  // namespace tsr
