/*
 * Lets scripts control the blur and render target widgets. Each native takes the widget from
 * argument 0, casts it to the kind it serves and passes the remaining arguments to one method. On
 * a widget of another kind the setters do nothing and the getters return 0 or false. The two
 * tables pair script names with these functions and are published as spans for registration.
 */
#include "widgets/library/render/render_widget_natives.h"

#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "system/resources/resource_name.h"
#include "widgets/library/render/blur_widget.h"
#include "widgets/library/render/render_target_widget.h"
#include "widgets/script/widget_natives.h"
#include "widgets/script/workspace_widget_natives.h"

namespace tsr {
namespace {

// The callers test the result for null, so a wrong widget passed by a script ends quietly in each
// native.
template <class Kind>
Kind* KindArg(const ScriptArgs* args) {
  return ItemCast<Kind>(WidgetArg(args, 0));
}

void GetIntensity(ScriptArgs* args, Funct* funct) {
  auto* blur = KindArg<BlurWidget>(args);
  SetFloatResult(funct->result, blur != nullptr ? blur->GetIntensity() : 0.0f);
}
void SetIntensity(ScriptArgs* args, Funct* funct) {
  // The number is passed on as it came; the widget does the clamping to [0, 1].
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
  // Returns before the name is resolved, so a wrong widget costs no lookup.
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

void SetRefresh(ScriptArgs* args, Funct* funct) {
  if (auto* view = KindArg<RenderTargetWidget>(args)) {
    view->SetRefresh(GetIntArg(args, 1), GetIntArg(args, 2));
  }
}
void GetRefreshPeriod(ScriptArgs* args, Funct* funct) {
  auto* view = KindArg<RenderTargetWidget>(args);
  // A result of 0 does not prove that the widget was wrong, since 0 is also the layout default for
  // the period.
  SetIntResult(funct->result, view != nullptr ? view->GetRefreshPeriod() : 0);
}
void SetResolutionScale(ScriptArgs* args, Funct* funct) {
  if (auto* view = KindArg<RenderTargetWidget>(args)) {
    view->SetResolutionScale(GetFloatArg(args, 1), GetFloatArg(args, 2));
  }
}
void SetClearColor(ScriptArgs* args, Funct* funct) {
  if (auto* view = KindArg<RenderTargetWidget>(args)) {
    // Script integers are signed, so opaque black arrives as -16777216; the cast restores the bits
    // 0xFF000000.
    view->SetClearColor(GetBoolArg(args, 1), static_cast<uint32_t>(GetIntArg(args, 2)));
  }
}
void SetBlendMode(ScriptArgs* args, Funct* funct) {
  // Stored unchecked; the value is clamped to 0..2 when the picture is composed, so 7 is drawn as
  // 2.
  if (auto* view = KindArg<RenderTargetWidget>(args)) view->SetBlendMode(GetIntArg(args, 1));
}
void SetFormat(ScriptArgs* args, Funct* funct) {
  // Takes effect at the next prepared frame, where a kept target of another resolved format is
  // replaced.
  if (auto* view = KindArg<RenderTargetWidget>(args)) view->SetFormat(GetIntArg(args, 1));
}
// The world object is resolved to its entity world by the world API's hook; an object that is
// no world (or no hook) leaves the view without one.
void SetWorld(ScriptArgs* args, Funct* funct) {
  auto* view = KindArg<RenderTargetWidget>(args);
  if (view == nullptr) return;
  // The hook can be unset, so it is tested before the call. The camera slot is passed on even when
  // no world results.
  const auto resolve = GetWorkspaceWorldProjection().resolve_world;
  Instance* world = GetInstanceArg(args, 1);
  view->SetWorld(resolve != nullptr && world != nullptr ? resolve(world) : nullptr,
                 GetIntArg(args, 2));
}

constexpr LibraryNative kRenderTargetTable[] = {
    {"SetRefresh", SetRefresh},
    {"GetRefreshPeriod", GetRefreshPeriod},
    {"SetResolutionScale", SetResolutionScale},
    {"SetClearColor", SetClearColor},
    {"SetBlendMode", SetBlendMode},
    {"SetFormat", SetFormat},
    {"SetWorld", SetWorld},
};

}  // namespace

// The spans only refer to the tables above, which live as long as the program. constinit
// guarantees they are set before any dynamic initialiser runs, so registration during static
// start-up can read them.
constinit const std::span<const LibraryNative> kBlurNatives = kBlurTable;
constinit const std::span<const LibraryNative> kRenderTargetNatives = kRenderTargetTable;

}  // namespace tsr
