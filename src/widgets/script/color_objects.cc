#include "widgets/script/color_objects.h"

#include "script/context/script_context.h"
#include "script/values/value_rules.h"
#include "scriptapi/color/color_api.h"
#include "widgets/core/widget.h"

namespace tsr {

bool ReadScriptColor(Instance* object, WidgetColor& color) {
  const auto* script_color = dynamic_cast<const API::Color*>(object);
  if (script_color == nullptr) return false;
  color = WidgetColor{script_color->r, script_color->g, script_color->b, script_color->a};
  return true;
}

ManagedInstance* NewScriptColor(ScriptContext* context, const WidgetColor& color) {
  if (context == nullptr) return API::Color::NewInstance(color.r, color.g, color.b, color.a);
  // A script-only class of that name would not lay its native part out as a Color.
  auto* type = dynamic_cast<API::ColorClass*>(context->FindClass("Color"));
  if (type == nullptr) return nullptr;
  float components[4] = {color.r, color.g, color.b, color.a};
  // Script constructors are not run: they would overwrite the components just given.
  return static_cast<API::Color*>(CreateInstance(type->context, type, false, components));
}

}  // namespace tsr
