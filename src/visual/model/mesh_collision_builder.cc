#include "visual/model/mesh_collision_builder.h"

#include <atomic>

namespace tsr {
namespace {

// Loader threads read it while the physics library may be installing it.
std::atomic<MeshCollisionBuilder> g_builder{nullptr};

}  // namespace

MeshCollisionBuilder SetMeshCollisionBuilder(MeshCollisionBuilder builder) {
  return g_builder.exchange(builder, std::memory_order_acq_rel);
}

MeshCollisionBuilder GetMeshCollisionBuilder() {
  return g_builder.load(std::memory_order_acquire);
}

}  // namespace tsr
