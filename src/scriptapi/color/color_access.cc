#include "scriptapi/color/color_access.h"

#include "script/context/script_context.h"
#include "script/values/value_rules.h"
#include "scriptapi/color/color_api.h"

namespace tsr::API {

bool ColorAccess::Read(Instance* object, float rgba[4]) const {
  const auto* color = dynamic_cast<const Color*>(object);
  if (color == nullptr) return false;
  rgba[0] = color->r;
  rgba[1] = color->g;
  rgba[2] = color->b;
  rgba[3] = color->a;
  return true;
}

ManagedInstance* ColorAccess::Make(ScriptContext* context, const float rgba[4]) const {
  if (context == nullptr) return Color::NewInstance(rgba[0], rgba[1], rgba[2], rgba[3]);
  // A script-only class of that name would not lay its native part out as a Color.
  auto* type = dynamic_cast<ColorClass*>(context->FindClass("Color"));
  if (type == nullptr) return nullptr;
  float components[4] = {rgba[0], rgba[1], rgba[2], rgba[3]};
  // Script constructors are not run: they would overwrite the components just given.
  return static_cast<Color*>(CreateInstance(type->context, type, false, components));
}

const ColorAccess& GetColorAccess() {
  static const ColorAccess kAccess;
  return kAccess;
}

}  // namespace tsr::API
