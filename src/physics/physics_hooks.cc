#include "physics/physics_hooks.h"

#include "entity/runtime/world/default_trace_surface.h"
#include "physics/settings/physics_settings.h"
#include "visual/materials/material.h"

namespace tsr {
namespace {

// The process keeps the default surface alive: the reference is not kept.
const SharedItem* DefaultTraceSurface() {
  return PhysicsSettings::GetDefaultSurfaceProperties().Get();
}

// Each new material holds its own reference to the default surface.
RefPtr<RefCountObject> DefaultMaterialSurface() {
  return RefPtr<RefCountObject>(PhysicsSettings::GetDefaultSurfaceProperties().Get());
}

}  // namespace

void InstallPhysicsHooks() {
  SetDefaultTraceSurfaceSource(&DefaultTraceSurface);
  SetDefaultSurfacePropertiesProvider(&DefaultMaterialSurface);
}

}  // namespace tsr
