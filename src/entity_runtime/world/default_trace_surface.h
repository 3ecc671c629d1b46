#pragma once
// The surface that an entity's mesh trace reports when the mesh names none. Surfaces are physics
// materials: the physics library installs the source (its settings' default surface) at a
// program's start-up (InstallPhysicsHooks), and without it the surface is unknown (null).

#include "system/core/base_item.h"

namespace tsr {

using DefaultTraceSurfaceSource = const SharedItem* (*)();

// Installs the source (null removes it); returns the one it replaces.
DefaultTraceSurfaceSource SetDefaultTraceSurfaceSource(DefaultTraceSurfaceSource source);
// What the installed source gives; null without one.
const SharedItem* GetDefaultTraceSurface();

}  // namespace tsr
