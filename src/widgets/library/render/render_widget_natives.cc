#include "widgets/library/render/render_widget_natives.h"

#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "system/resources/resource_name.h"
#include "widgets/library/render/blur_widget.h"
#include "widgets/script/widget_natives.h"

namespace tsr {
namespace {

template <class Kind>
Kind* KindArg(const ScriptArgs* args) {
  return ItemCast<Kind>(WidgetArg(args, 0));
}

void GetIntensity(ScriptArgs* args, Funct* funct) {
  auto* blur = KindArg<BlurWidget>(args);
  SetFloatResult(funct->result, blur != nullptr ? blur->GetIntensity() : 0.0f);
}
void SetIntensity(ScriptArgs* args, Funct* funct) {
  if (auto* blur = KindArg<BlurWidget>(args)) blur->SetIntensity(GetFloatArg(args, 1));
}
void IsTintBlendModeAdd(ScriptArgs* args, Funct* funct) {
  auto* blur = KindArg<BlurWidget>(args);
  SetBoolResult(funct->result, blur != nullptr && blur->IsTintBlendModeAdd());
}
void SetTintBlendModeAdd(ScriptArgs* args, Funct* funct) {
  if (auto* blur = KindArg<BlurWidget>(args)) blur->SetTintBlendModeAdd(GetBoolArg(args, 1));
}
void SetMask(ScriptArgs* args, Funct* funct) {
  auto* blur = KindArg<BlurWidget>(args);
  if (blur == nullptr) return;
  ResourceName name;
  ResolveResourceNameArg(name, args->values[1], args->params[1], false);
  blur->SetMask(name);
}
void SetSmoothBorder(ScriptArgs* args, Funct* funct) {
  if (auto* blur = KindArg<BlurWidget>(args)) {
    blur->SetSmoothBorder(GetFloatArg(args, 1), GetFloatArg(args, 2), GetFloatArg(args, 3),
                          GetFloatArg(args, 4));
  }
}

constexpr LibraryNative kBlurTable[] = {
    {"GetIntensity", GetIntensity},
    {"SetIntensity", SetIntensity},
    {"IsTintBlendModeAdd", IsTintBlendModeAdd},
    {"SetTintBlendModeAdd", SetTintBlendModeAdd},
    {"SetMask", SetMask},
    {"SetSmoothBorder", SetSmoothBorder},
};

}  // namespace

constinit const std::span<const LibraryNative> kBlurNatives = kBlurTable;

}  // namespace tsr
