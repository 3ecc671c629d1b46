// The static start-up objects of the widget framework (class and script registrators and the
// statistics tool), all in this one file so that they are constructed in the engine's start-up
// sequence: among registrators of equal order the list keeps the last constructed first, and
// the constructors of different files run in no fixed order. Registrators of further framework
// classes join it at their place; the widget library, the text widgets and the console register
// their kinds in start-up files of their own.
#include <iterator>

#include "reflection/classes/class_registrator.h"
#include "widgets/classes/widget_class.h"
#include "widgets/classes/widget_class_registrator.h"
#include "widgets/classes/widget_component_class.h"
#include "widgets/frame/frame_widget_class.h"
#include "widgets/frame/frame_widget_slot_class.h"
#include "widgets/image/image_widget_class.h"
#include "widgets/imageset/image_set_classes.h"
#include "widgets/manager/user_interface_settings.h"
#include "widgets/manager/widget_manager_stats.h"
#include "widgets/render_target/rt_texture_widget_class.h"
#include "widgets/script/frame_widget_natives.h"
#include "widgets/script/image_widget_natives.h"
#include "widgets/script/ui_widget_natives.h"
#include "widgets/script/widget_library_enums.h"
#include "widgets/script/widget_script_registrators.h"
#include "widgets/script/workspace_widget_natives.h"
#include "widgets/slots/widget_slot_class.h"
#include "widgets/slots/widget_tooltip_class.h"
#include "widgets/style/style_definition_classes.h"
#include "widgets/ui/font_properties_class.h"
#include "widgets/workspace/workspace_widget_class.h"

namespace tsr {
namespace {

constexpr const char* kWidgetManagerModule = "WidgetManager";
constexpr const char* kGameProjectModule = "GameProject";

}  // namespace

// The start-up sequence.
WidgetRegistratorType WidgetRegistrator;

namespace {

TSR_WIDGET_CLASS_REGISTRATOR(ImageWidgetClass);

}  // namespace

ImageWidgetRegistratorType ImageWidgetRegistrator;

WidgetManagerStats WidgetManagerStatsTool;

namespace {

TSR_WIDGET_CLASS_REGISTRATOR(FrameWidgetClass);

}  // namespace

FrameWidgetRegistratorType FrameWidgetRegistrator;

namespace {

TSR_CLASS_REGISTRATOR(FrameWidgetSlotClass, kWidgetManagerModule);

}  // namespace

UIWidgetRegistratorType UIWidgetRegistrator;

namespace {

TSR_CLASS_REGISTRATOR(FontPropertiesClass, kWidgetManagerModule);
TSR_WIDGET_CLASS_REGISTRATOR(WidgetClass);
TSR_CLASS_REGISTRATOR(WidgetComponentClass, kWidgetManagerModule);
TSR_CLASS_REGISTRATOR(LanguageDefinitionClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(StringTableDefinitionClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(UserInterfaceSettingsClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(WidgetManagerSettingsClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(WidgetMouseCursorClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(WidgetSlotClass, kWidgetManagerModule);
TSR_CLASS_REGISTRATOR(WSItemClass, kWidgetManagerModule);
TSR_CLASS_REGISTRATOR(WSStateClass, kWidgetManagerModule);
TSR_CLASS_REGISTRATOR(WSStyleClass, kWidgetManagerModule);
TSR_CLASS_REGISTRATOR(WSWidgetClass, kWidgetManagerModule);
TSR_CLASS_REGISTRATOR(WidgetTooltipClass, kWidgetManagerModule);
TSR_CLASS_REGISTRATOR(AlignableSlotClass, kWidgetManagerModule);

}  // namespace

EnumRegistrator RenderTargetWidgetBlendModeRegistrator(
    "RenderTargetWidgetBlendMode", widget_library_enums::kBlendModeValues,
    std::size(widget_library_enums::kBlendModeValues));
EnumRegistrator RenderTargetWidgetFormatRegistrator("RenderTargetWidgetFormat",
                                                    widget_library_enums::kFormatValues,
                                                    std::size(widget_library_enums::kFormatValues));

namespace {

TSR_WIDGET_CLASS_REGISTRATOR(RTTextureWidgetClass);

}  // namespace

EnumRegistrator ScaleModeRegistrator("EScaleWidgetMode", widget_library_enums::kScaleModeValues,
                                     std::size(widget_library_enums::kScaleModeValues));

ScriptedWidgetComponentClassRegistratorType ScriptedWidgetComponentClassRegistrator(
    "ScriptedWidgetComponent", {},
    {.base = &ScriptedWidgetEventHandlerClassRegistrator, .root_without_base = true});
ScriptedWidgetEventHandlerClassRegistratorType ScriptedWidgetEventHandlerClassRegistrator(
    "ScriptedWidgetEventHandler");
WidgetClassesRegistratorType WidgetClassesRegistrator;

namespace {

TSR_WIDGET_CLASS_REGISTRATOR(WorkspaceWidgetClass);

}  // namespace

WorkspaceWidgetRegistratorType WorkspaceWidgetRegistrator;

namespace {

// The image set classes, registered under their full names. Among equal orders the later
// constructed comes first: the element classes are made before the classes whose arrays hold
// them.
TSR_WIDGET_CLASS_REGISTRATOR(ImageSetClass);
TSR_WIDGET_CLASS_REGISTRATOR(ImageSetGroupClass);
TSR_WIDGET_CLASS_REGISTRATOR(ImageSetDefClass);
TSR_WIDGET_CLASS_REGISTRATOR(ImageSetTextureClass);

}  // namespace
}  // namespace tsr
