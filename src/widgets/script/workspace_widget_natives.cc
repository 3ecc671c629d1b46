/*
 * Implements the natives of the script class "WorkspaceWidget": focus and modal widgets, size, DPI
 * conversion, projection between world and screen, and widget creation. Each native unpacks its
 * script arguments, calls the workspace or the widget manager, and writes any answer into the
 * result of the call. Projection goes through a replaceable set of functions kept in this file, so
 * it answers the origin until one is installed. Declaring the class binds all the natives, and
 * with the bind flag also remembers the class for later queries.
 */
#include "widgets/script/workspace_widget_natives.h"

#include <memory>
#include <utility>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "script/values/value_rules.h"
#include "system/core/base_item.h"
#include "system/resources/resource_name.h"
#include "widgets/core/widget.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/script/color_objects.h"
#include "widgets/script/widget_natives.h"
#include "widgets/script/widget_script_class.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

Class* g_workspace_class = nullptr;
// Either function may be absent; the two helpers that call them test for null first.
WorkspaceWorldProjection g_projection;

// The workspace is argument 0 of every native bound through the table below. Null means the
// argument is no workspace, so callers must test it.
WorkspaceWidget* WorkspaceArg(const ScriptArgs* args) {
  return ItemCast<WorkspaceWidget>(WidgetArg(args, 0));
}

void SetWidgetResult(Variable* result, Widget* widget) {
  SetObjectResult(result, widget);
}

void SetVector(Variable* result, const Vector3& v) {
  const float components[3] = {v.x, v.y, v.z};
  SetVectorResult(result, components);
}

// White unless a "Color" object is given.
WidgetColor ColorArg(const ScriptArgs* args, uint32_t index) {
  WidgetColor color{1.0f, 1.0f, 1.0f, 1.0f};
  ReadScriptColor(GetInstanceArg(args, index), color);
  return color;
}

// Focus and modal changes run handlers, widget creation runs constructors: the workspace and
// the widgets named are held until the native returns.
#define TSR_WORKSPACE_OR_RETURN(workspace)         \
  WorkspaceWidget* workspace = WorkspaceArg(args); \
  if ((workspace) == nullptr) return;              \
  const RefPtr<ManagedInstance> workspace##_hold = HoldForCall(workspace)

// A second argument that is no widget reaches the workspace as null. Any nonzero third argument
// counts as true.
void SetFocusedWidget(ScriptArgs* args, Funct* /*funct*/) {
  TSR_WORKSPACE_OR_RETURN(workspace);
  Widget* focused = WidgetArg(args, 1);
  const RefPtr<ManagedInstance> focused_hold = HoldForCall(focused);
  workspace->SetFocusedWidget(focused, GetIntArg(args, 2) != 0);
}

// Unlike the natives that return early, this one and GetModal write a null result when the first
// argument is no workspace, so the script does not read a stale value.
void GetFocusedWidget(ScriptArgs* args, Funct* funct) {
  WorkspaceWidget* workspace = WorkspaceArg(args);
  SetWidgetResult(funct->result, workspace != nullptr ? workspace->GetFocusedWidget() : nullptr);
}

void GetModal(ScriptArgs* args, Funct* funct) {
  WorkspaceWidget* workspace = WorkspaceArg(args);
  SetWidgetResult(funct->result, workspace != nullptr ? workspace->GetModal() : nullptr);
}

void AddModal(ScriptArgs* args, Funct* /*funct*/) {
  TSR_WORKSPACE_OR_RETURN(workspace);
  Widget* modal = WidgetArg(args, 1);
  Widget* focus = WidgetArg(args, 2);
  const RefPtr<ManagedInstance> modal_hold = HoldForCall(modal);
  // Both widgets are held before the call starts, since a handler run for one of them could drop
  // the last reference to the other.
  const RefPtr<ManagedInstance> focus_hold = HoldForCall(focus);
  workspace->AddModal(modal, focus);
}

void RemoveModal(ScriptArgs* args, Funct* funct) {
  TSR_WORKSPACE_OR_RETURN(workspace);
  Widget* modal = WidgetArg(args, 1);
  const RefPtr<ManagedInstance> modal_hold = HoldForCall(modal);
  // The result is written while both holds are still alive; they end when the native returns.
  SetBoolResult(funct->result, workspace->RemoveModal(modal));
}

void GetWidth(ScriptArgs* args, Funct* funct) {
  TSR_WORKSPACE_OR_RETURN(workspace);
  SetIntResult(funct->result, workspace->GetWidth());
}

void GetHeight(ScriptArgs* args, Funct* funct) {
  TSR_WORKSPACE_OR_RETURN(workspace);
  SetIntResult(funct->result, workspace->GetHeight());
}

// Pixel coordinates of a world position; a null world (or no installed projection) is the
// origin.
Vector3 WorldToScreen(const WorkspaceWidget* workspace, const ScriptArgs* args) {
  // Script arguments: 1 is the position, 2 the world, and 3 an integer handed on unchanged. The
  // projection works against the workspace size in pixels.
  Instance* world = GetInstanceArg(args, 2);
  if (world == nullptr || g_projection.world_to_screen == nullptr) return Vector3{0, 0, 0};
  return g_projection.world_to_screen(
      world, *GetVectorArg(args->values[1]), static_cast<float>(workspace->GetWidth()),
      static_cast<float>(workspace->GetHeight()), GetIntArg(args, 3));
}

// Takes x and y from the caller, already in pixels, because the two natives using it differ only
// in whether they scale them. Arguments 3, 4 and 5 are the vector, the world and an integer handed
// on unchanged.
Vector3 ScreenToWorld(const WorkspaceWidget* workspace, const ScriptArgs* args, float x, float y) {
  Instance* world = GetInstanceArg(args, 4);
  if (world == nullptr || g_projection.screen_to_world == nullptr) return Vector3{0, 0, 0};
  return g_projection.screen_to_world(world, x, y, static_cast<float>(workspace->GetWidth()),
                                      static_cast<float>(workspace->GetHeight()),
                                      *GetVectorArg(args->values[3]), GetIntArg(args, 5));
}

void ProjWorldToScreen(ScriptArgs* args, Funct* funct) {
  TSR_WORKSPACE_OR_RETURN(workspace);
  Vector3 point = WorldToScreen(workspace, args);
  // The projection answers in pixels, so x and y are converted to unscaled units; z is left as the
  // projection gave it. ProjWorldToScreenNative skips this step.
  point.x = workspace->DPIUnscale(point.x);
  point.y = workspace->DPIUnscale(point.y);
  SetVector(funct->result, point);
}

void ProjWorldToScreenNative(ScriptArgs* args, Funct* funct) {
  TSR_WORKSPACE_OR_RETURN(workspace);
  SetVector(funct->result, WorldToScreen(workspace, args));
}

void ProjScreenToWorld(ScriptArgs* args, Funct* funct) {
  TSR_WORKSPACE_OR_RETURN(workspace);
  // The reverse of ProjWorldToScreen: the script gives unscaled units, which must become pixels
  // before the projection sees them.
  const float x = workspace->DPIScale(GetFloatArg(args, 1));
  const float y = workspace->DPIScale(GetFloatArg(args, 2));
  SetVector(funct->result, ScreenToWorld(workspace, args, x, y));
}

void ProjScreenToWorldNative(ScriptArgs* args, Funct* funct) {
  TSR_WORKSPACE_OR_RETURN(workspace);
  SetVector(funct->result,
            ScreenToWorld(workspace, args, GetFloatArg(args, 1), GetFloatArg(args, 2)));
}

void DPIScale(ScriptArgs* args, Funct* funct) {
  TSR_WORKSPACE_OR_RETURN(workspace);
  SetFloatResult(funct->result, workspace->DPIScale(GetFloatArg(args, 1)));
}

void DPIUnscale(ScriptArgs* args, Funct* funct) {
  TSR_WORKSPACE_OR_RETURN(workspace);
  SetFloatResult(funct->result, workspace->DPIUnscale(GetFloatArg(args, 1)));
}

// The manager's reference is dropped once the script result holds the widget.
void CreateWidget(ScriptArgs* args, Funct* funct) {
  TSR_WORKSPACE_OR_RETURN(workspace);
  WidgetManager* manager = GetWidgetManager();
  if (manager == nullptr) return;
  Widget* parent = WidgetArg(args, 5);
  const RefPtr<ManagedInstance> parent_hold = HoldForCall(parent);
  const WidgetColor color = ColorArg(args, 3);
  // Without a parent argument the new widget goes under the workspace itself. The casts to
  // unsigned wrap, so -1 from a script arrives as 4294967295.
  RefPtr<Widget> made = manager->CreateWidget(
      static_cast<uint32_t>(GetIntArg(args, 1)), parent != nullptr ? parent : workspace, nullptr,
      static_cast<uint32_t>(GetIntArg(args, 2)), &color, GetIntArg(args, 4));
  SetWidgetResult(funct->result, made.Get());
}

void CreateWidgetInWorkspace(ScriptArgs* args, Funct* funct) {
  TSR_WORKSPACE_OR_RETURN(workspace);
  WidgetManager* manager = GetWidgetManager();
  if (manager == nullptr) return;
  // The script passes whole numbers. A float holds them exactly up to 16777216; 16777217 would be
  // rounded to 16777216.
  const auto left = static_cast<float>(GetIntArg(args, 2));
  const auto top = static_cast<float>(GetIntArg(args, 3));
  const auto width = static_cast<float>(GetIntArg(args, 4));
  const auto height = static_cast<float>(GetIntArg(args, 5));
  // A slot the manager does not take over is destroyed with the holder.
  WidgetSlotPtr slot = std::make_unique<FrameWidgetSlot>(left, top, width, height);
  const WidgetColor color = ColorArg(args, 7);
  // The slot is passed by address so that the manager can take it over. The parent is always the
  // workspace here.
  RefPtr<Widget> made =
      manager->CreateWidget(static_cast<uint32_t>(GetIntArg(args, 1)), workspace, &slot,
                            static_cast<uint32_t>(GetIntArg(args, 6)), &color, GetIntArg(args, 8));
  SetWidgetResult(funct->result, made.Get());
}

// The workspace arrives as the instance, not as argument 0, so the macro cannot be used and the
// arguments start one place lower: 0 is the layout name and 1 the parent. A missing parent is
// passed on as null, not replaced by the workspace as in CreateWidget.
void CreateWidgets(Instance* instance, ScriptArgs* args, Funct* funct) {
  auto* workspace = ItemCast<WorkspaceWidget>(WidgetOfInstance(instance));
  if (workspace == nullptr) return;
  const RefPtr<ManagedInstance> workspace_hold = HoldForCall(workspace);
  Widget* parent = WidgetArg(args, 1);
  const RefPtr<ManagedInstance> parent_hold = HoldForCall(parent);
  ResourceName layout;
  ResolveResourceNameArg(layout, args->values[0], args->params[0], false);
  RefPtr<Widget> made = workspace->CreateWidgets(layout, parent);
  SetWidgetResult(funct->result, made.Get());
}

}  // namespace

WorkspaceWorldProjection SetWorkspaceWorldProjection(const WorkspaceWorldProjection& projection) {
  // Returns the previous set, so a caller can put it back later.
  return std::exchange(g_projection, projection);
}

// The reference is to the live set, so what it shows changes with the next
// SetWorkspaceWorldProjection.
const WorkspaceWorldProjection& GetWorkspaceWorldProjection() {
  return g_projection;
}

void BindWorkspaceWidgetNatives(ScriptContext* context, Class* type) {
  struct Native {
    const char* name;
    ScriptNative entry;
  };
  // The entry type makes the compiler check each signature here. That check is lost in the cast to
  // void* below, so a native with another signature must not be cast into this loop.
  static constexpr Native kNatives[] = {
      {"SetFocusedWidget", SetFocusedWidget},
      {"GetFocusedWidget", GetFocusedWidget},
      {"GetModal", GetModal},
      {"AddModal", AddModal},
      {"RemoveModal", RemoveModal},
      {"GetWidth", GetWidth},
      {"GetHeight", GetHeight},
      {"ProjWorldToScreen", ProjWorldToScreen},
      {"ProjScreenToWorld", ProjScreenToWorld},
      {"ProjWorldToScreenNative", ProjWorldToScreenNative},
      {"ProjScreenToWorldNative", ProjScreenToWorldNative},
      {"DPIScale", DPIScale},
      {"DPIUnscale", DPIUnscale},
      {"CreateWidget", CreateWidget},
      {"CreateWidgetInWorkspace", CreateWidgetInWorkspace},
  };
  for (const Native& native : kNatives) {
    context->RegisterNativeMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0,
                                  true);
  }
  // Registered apart from the table because it takes the instance as an extra first parameter.
  context->RegisterManagedMethod(type, "CreateWidgets", reinterpret_cast<void*>(&CreateWidgets), 0);
}

WorkspaceWidgetRegistratorType::WorkspaceWidgetRegistratorType(ScriptRegistrator** list)
    : ScriptRegistrator(0, list) {}

void WorkspaceWidgetRegistratorType::Declare(ScriptRegistratorArgs& args) {
  // A class of this name already in the context is reused and gets the natives too. A new one is
  // made without a base class.
  Class* type = DeclareWidgetKindClass(args.context, "WorkspaceWidget", sizeof(Widget));
  if (type == nullptr) return;
  if ((args.flags & kScriptRegistratorBind) != 0) g_workspace_class = type;
  BindWorkspaceWidgetNatives(args.context, type);
}

// Null until a declare pass with the bind flag has found or made the class.
Class* GetWorkspaceWidgetScriptClass() {
  return g_workspace_class;
}

}  // namespace tsr
