/*
 * Gives scripts access to the text style of styled controls: color, outline, shadow, italic and
 * bold. A registrator declares the script class and binds a table of native functions to it. Each
 * native first turns its instance into a UIWidget and returns early if that fails, then either
 * passes checked arguments to a setter of the widget or writes one style value into the function's
 * result. Colors cross the script boundary as signed integers with unchanged bits.
 */
#include "widgets/script/ui_widget_natives.h"

#include <cstdint>

#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "scriptapi/native_limit.h"
#include "widgets/draw/font_properties.h"
#include "widgets/script/widget_natives.h"
#include "widgets/script/widget_script_class.h"
#include "widgets/ui/ui_widget.h"

namespace tsr {
namespace {

// Two tests in a row: the first finds the widget behind the script object, the second narrows it
// to this kind, so a widget of another kind gives null as well.
UIWidget* UIWidgetOfInstance(Instance* instance) {
  return ItemCast<UIWidget>(WidgetOfInstance(instance));
}

// Refers into the widget's own font properties; the getters read one field at once and do not keep
// the reference.
const WidgetTextStyle& TextStyle(const UIWidget* widget) {
  return widget->GetFontProperties().style;
}

// Script integers are signed, so 0xFF000000 arrives as -16777216. The cast restores the same 32
// bits, and SetColorResult does the reverse.
uint32_t ColorArg(const ScriptArgs* args, uint32_t index) {
  return static_cast<uint32_t>(GetIntArg(args, index));
}

void SetColorResult(Variable* result, uint32_t color) {
  SetIntResult(result, static_cast<int32_t>(color));
}

// Every native starts with the widget and stops for an instance that is none.
#define TSR_UI_WIDGET_OR_RETURN(widget)            \
  UIWidget* widget = UIWidgetOfInstance(instance); \
  if ((widget) == nullptr) return

void SetTextColor(Instance* instance, ScriptArgs* args, Funct* /*funct*/) {
  TSR_UI_WIDGET_OR_RETURN(widget);
  // The widget comes as the instance, not as an argument, so argument numbers start at 0 in these
  // natives.
  widget->SetTextColor(ColorArg(args, 0));
}

void SetTextOutline(Instance* instance, ScriptArgs* args, Funct* /*funct*/) {
  TSR_UI_WIDGET_OR_RETURN(widget);
  const int32_t size = GetIntArg(args, 0);
  // A size equal to the limit is accepted. A larger one raises the error and leaves both the
  // outline size and its color as they were.
  if (size > kMaxTextOutlineSize) {
    return RaiseNativeLimit("UIWidget.SetTextOutline", "outline size", size, kMaxTextOutlineSize);
  }
  widget->SetTextOutline(size, ColorArg(args, 1));
}

void GetTextOutlineSize(Instance* instance, ScriptArgs* /*args*/, Funct* funct) {
  // On the early return the function's result is not written; the other getters here behave the
  // same way.
  TSR_UI_WIDGET_OR_RETURN(widget);
  SetIntResult(funct->result, TextStyle(widget).outline_size);
}

void GetTextOutlineColor(Instance* instance, ScriptArgs* /*args*/, Funct* funct) {
  TSR_UI_WIDGET_OR_RETURN(widget);
  SetColorResult(funct->result, TextStyle(widget).outline_color);
}

void SetTextShadow(Instance* instance, ScriptArgs* args, Funct* /*funct*/) {
  TSR_UI_WIDGET_OR_RETURN(widget);
  float values[3];  // opacity, offset x, offset y
  // Reads arguments 2, 3 and 4 into the array. All three must be finite before the widget is
  // touched, so a bad offset cannot leave a half-changed shadow.
  if (!GetFiniteFloatArgs(args, 2, 3, "UIWidget.SetTextShadow", values)) return;
  widget->SetTextShadow(GetIntArg(args, 0), ColorArg(args, 1), values[0], values[1], values[2]);
}

void GetTextShadowSize(Instance* instance, ScriptArgs* /*args*/, Funct* funct) {
  TSR_UI_WIDGET_OR_RETURN(widget);
  SetIntResult(funct->result, TextStyle(widget).shadow_size);
}

void GetTextShadowColor(Instance* instance, ScriptArgs* /*args*/, Funct* funct) {
  TSR_UI_WIDGET_OR_RETURN(widget);
  SetColorResult(funct->result, TextStyle(widget).shadow_color);
}

void GetTextShadowOpacity(Instance* instance, ScriptArgs* /*args*/, Funct* funct) {
  TSR_UI_WIDGET_OR_RETURN(widget);
  SetFloatResult(funct->result, TextStyle(widget).shadow_opacity);
}

void GetTextShadowOffsetX(Instance* instance, ScriptArgs* /*args*/, Funct* funct) {
  TSR_UI_WIDGET_OR_RETURN(widget);
  SetFloatResult(funct->result, TextStyle(widget).shadow_offset_x);
}

void GetTextShadowOffsetY(Instance* instance, ScriptArgs* /*args*/, Funct* funct) {
  TSR_UI_WIDGET_OR_RETURN(widget);
  SetFloatResult(funct->result, TextStyle(widget).shadow_offset_y);
}

void SetTextItalic(Instance* instance, ScriptArgs* args, Funct* /*funct*/) {
  TSR_UI_WIDGET_OR_RETURN(widget);
  widget->SetTextItalic(GetBoolArg(args, 0));
}

void GetTextItalic(Instance* instance, ScriptArgs* /*args*/, Funct* funct) {
  TSR_UI_WIDGET_OR_RETURN(widget);
  SetBoolResult(funct->result, widget->GetTextItalic());
}

void SetTextBold(Instance* instance, ScriptArgs* args, Funct* /*funct*/) {
  TSR_UI_WIDGET_OR_RETURN(widget);
  widget->SetTextBold(GetBoolArg(args, 0));
}

void GetTextBold(Instance* instance, ScriptArgs* /*args*/, Funct* funct) {
  TSR_UI_WIDGET_OR_RETURN(widget);
  SetBoolResult(funct->result, widget->GetTextBold());
}

#undef TSR_UI_WIDGET_OR_RETURN

}  // namespace

void BindUIWidgetNatives(ScriptContext* context, Class* type) {
  struct Native {
    const char* name;
    ScriptMethodNative entry;
  };
  // Registration follows the order of this table, so a new native belongs at the place where the
  // script declaration has it.
  static constexpr Native kNatives[] = {
      {"SetTextColor", SetTextColor},
      {"SetTextOutline", SetTextOutline},
      {"GetTextOutlineSize", GetTextOutlineSize},
      {"GetTextOutlineColor", GetTextOutlineColor},
      {"SetTextShadow", SetTextShadow},
      {"GetTextShadowSize", GetTextShadowSize},
      {"GetTextShadowColor", GetTextShadowColor},
      {"GetTextShadowOpacity", GetTextShadowOpacity},
      {"GetTextShadowOffsetX", GetTextShadowOffsetX},
      {"GetTextShadowOffsetY", GetTextShadowOffsetY},
      {"SetTextItalic", SetTextItalic},
      {"GetTextItalic", GetTextItalic},
      {"SetTextBold", SetTextBold},
      {"GetTextBold", GetTextBold},
  };
  for (const Native& native : kNatives) {
    // The cast to void* drops the signature, so the compiler cannot check that the entry fits this
    // kind of registration. RegisterManagedMethod goes with functions taking the instance, the
    // arguments and the function.
    context->RegisterManagedMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0);
  }
}

UIWidgetRegistratorType::UIWidgetRegistratorType(ScriptRegistrator** list)
    : ScriptRegistrator(0, list) {}

void UIWidgetRegistratorType::Declare(ScriptRegistratorArgs& args) {
  Class* type = DeclareWidgetKindClass(args.context, "UIWidget", sizeof(Widget));
  // Without a class there is nothing to bind, and the class kept by an earlier pass stays.
  if (type == nullptr) return;
  // Only a binding pass updates the kept class, while the natives below are bound to the declared
  // type whatever the flags say.
  if ((args.flags & kScriptRegistratorBind) != 0) script_class_ = type;
  BindUIWidgetNatives(args.context, type);
}

}  // namespace tsr
