#include "physics/physics_hooks.h"

#include "entity_runtime/world/default_trace_surface.h"
#include "physics/geometry/model_collision.h"
#include "physics/jobs/physics_task_scheduler.h"
#include "physics/settings/physics_settings.h"
#include "physics/world/contact_material_hook.h"
#include "visual/materials/material.h"
#include "visual/particles/particle_collision_preset.h"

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

// Particle effects find their collision presets in the settings in use.
bool FindParticleCollisionPreset(const char* name, ParticleCollisionPreset& out) {
  const PhysicsSettings* settings = PhysicsSettings::Get();
  const ParticleCollisionPreset* preset =
      settings != nullptr ? settings->FindParticlePreset(name) : nullptr;
  if (preset == nullptr) return false;
  out = *preset;
  return true;
}

}  // namespace

void InstallPhysicsHooks() {
  SetDefaultTraceSurfaceSource(&DefaultTraceSurface);
  SetDefaultSurfacePropertiesProvider(&DefaultMaterialSurface);
  SetParticleCollisionPresetResolver(&FindParticleCollisionPreset);
  SetMeshCollisionBuilder(&BuildModelCollision);
  InstallContactMaterialHook();
  InstallPhysicsTaskScheduler();
}

}  // namespace tsr
