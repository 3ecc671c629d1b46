#pragma once
// The workspace natives project through a world's cameras, but the world's script API stands
// above the widgets: this fills in their hook with the world's entity bookkeeping. A world
// without bookkeeping, or an object that is no world, projects to (0, 0, 0).
//
//   InstallWorkspaceWorldProjection();  // once, at a program's start-up

#include <cstdint>

#include "system/math/math_types.h"

namespace tsr {

class Instance;

Vector3 ProjectWorldToWorkspace(Instance* world, const Vector3& position, float width, float height,
                                int32_t camera);
Vector3 ProjectWorkspaceToWorld(Instance* world, float x, float y, float width, float height,
                                Vector3& direction, int32_t camera);

// Installs the two above as the workspace natives' projection. Programs call it at start-up
// (the host engine does), test fixtures before they project; installing again changes nothing.
void InstallWorkspaceWorldProjection();

}  // namespace tsr
