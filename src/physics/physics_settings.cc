#include "physics/physics_settings.h"

#include <algorithm>

#include "entity/runtime/world/default_trace_surface.h"

namespace tsr {
namespace {

constexpr uint32_t kMaxLayers = 32;
const PhysicsSettings* g_settings = nullptr;

// The process keeps the default surface alive: the reference is not kept.
const SharedItem* DefaultTraceSurface() {
  return PhysicsSettings::GetDefaultSurfaceProperties().Get();
}

// Wherever physics is linked, entities' mesh traces report its default surface.
[[maybe_unused]] const DefaultTraceSurfaceSource kDefaultTraceSurfaceInstalled =
    SetDefaultTraceSurfaceSource(&DefaultTraceSurface);

}  // namespace

PhysicsSettings::PhysicsSettings(uint32_t layer_count)
    : layer_count_(std::min(layer_count, kMaxLayers)) {}

bool PhysicsSettings::IsUnusableLayerMask(uint32_t mask) {
  const uint32_t layers = g_settings != nullptr ? g_settings->GetLayerCount() : kMaxLayers;
  // Shifts by 32 are undefined: the full mask is spelled out.
  const uint32_t defined = layers >= kMaxLayers ? ~0u : (1u << layers) - 1u;
  return mask == 0 || mask == ~0u || mask == defined || (mask & ~defined) != 0;
}

const PhysicsSettings* PhysicsSettings::Get() {
  return g_settings;
}

void PhysicsSettings::Set(const PhysicsSettings* settings) {
  g_settings = settings;
}

RefPtr<SurfaceProperties> PhysicsSettings::GetDefaultSurfaceProperties() {
  // Made on first use and held for the life of the process (never destroyed,
  // so no exit order can leave a caller's pointer dangling).
  static SurfaceProperties* const surface = [] {
    auto* made = new SurfaceProperties("default");
    AddReference(made);
    return made;
  }();
  return RefPtr<SurfaceProperties>(surface);
}

}  // namespace tsr
