/*
 * Looks up the entity bookkeeping behind a script world and lets it do the projection in both
 * directions. InstallWorkspaceWorldProjection hands these functions, together with the lookup, to
 * the workspace natives, which can then project without knowing the world classes.
 */
#include "world_api/workspace_world_projection.h"

#include "entity_runtime/world/world_bookkeeping.h"
#include "scriptapi/engine/base_world.h"
#include "widgets/script/workspace_widget_natives.h"

namespace tsr {
namespace {

// Null stands for both an instance that is no world and a world whose entities pointer is unset,
// so callers test once.
WorldBookkeeping* BookkeepingOf(Instance* world) {
  BaseWorld* base = AsBaseWorld(world);
  return base != nullptr ? base->entities : nullptr;
}

}  // namespace

Vector3 ProjectWorldToWorkspace(Instance* world, const Vector3& position, float width, float height,
                                int32_t camera) {
  WorldBookkeeping* entities = BookkeepingOf(world);
  if (entities == nullptr) return Vector3{0, 0, 0};
  return entities->ProjectWorldToScreen(position, width, height, camera);
}

// Without bookkeeping the direction is left as the caller had it, as for a null world.
Vector3 ProjectWorkspaceToWorld(Instance* world, float x, float y, float width, float height,
                                Vector3& direction, int32_t camera) {
  WorldBookkeeping* entities = BookkeepingOf(world);
  if (entities == nullptr) return Vector3{0, 0, 0};
  return entities->ProjectScreenToWorld(x, y, width, height, direction, camera);
}

void InstallWorkspaceWorldProjection() {
  SetWorkspaceWorldProjection(
      WorkspaceWorldProjection{ProjectWorldToWorkspace, ProjectWorkspaceToWorld, BookkeepingOf});
}

}  // namespace tsr
