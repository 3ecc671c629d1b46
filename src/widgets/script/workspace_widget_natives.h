#pragma once
// The script class "WorkspaceWidget": focus, modals, the pixel size and DPI scale, the screen
// projections of a world, and widget creation. Fifteen natives receive the workspace as their
// first argument; CreateWidgets receives it as its instance.

#include <cstdint>

#include "script/registration/script_registrator.h"
#include "system/math/math_types.h"

namespace tsr {

class Class;
class Instance;
class ScriptContext;
class WorldBookkeeping;

// The world's screen projections, in pixels of a screen of the given size; camera -1 is the
// world's current camera. The world's script API stands above the widgets and installs these
// at a program's start-up; until it does, every projection reads (0, 0, 0).
struct WorkspaceWorldProjection {
  Vector3 (*world_to_screen)(Instance* world, const Vector3& position, float width, float height,
                             int32_t camera) = nullptr;
  Vector3 (*screen_to_world)(Instance* world, float x, float y, float width, float height,
                             Vector3& direction, int32_t camera) = nullptr;
  // The entity world a world object stands for, or null.
  WorldBookkeeping* (*resolve_world)(Instance* world) = nullptr;
};
// Installing returns the projections it replaces.
WorkspaceWorldProjection SetWorkspaceWorldProjection(const WorkspaceWorldProjection& projection);
const WorkspaceWorldProjection& GetWorkspaceWorldProjection();

// Binds every native to `type`, creating the methods the script did not declare.
void BindWorkspaceWidgetNatives(ScriptContext* context, Class* type);

class WorkspaceWidgetRegistratorType final : public ScriptRegistrator {
 public:
  explicit WorkspaceWidgetRegistratorType(ScriptRegistrator** list = nullptr);

  // Finds or makes "WorkspaceWidget", keeps it on a binding pass and binds its natives.
  void Declare(ScriptRegistratorArgs& args) override;
  bool Link(ScriptRegistratorArgs& /*args*/) override { return true; }
};

// The class the last binding pass took; null before one.
Class* GetWorkspaceWidgetScriptClass();

extern WorkspaceWidgetRegistratorType WorkspaceWidgetRegistrator;

}  // namespace tsr
