#pragma once
// The hook through which a model's COLL chunk becomes its collision geometry. The physics
// library installs the builder; the chunk's layout is the builder's alone. Without one the
// loader skips the chunk and the model has no collision geometry.
//
//   SetMeshCollisionBuilder(&BuildCollisionFromXob);   // once, by the physics library
//   ...
//   RefPtr<MeshCollisionGeometry> geometry = builder(source);   // the loader, per COLL chunk

#include <cstdint>
#include <span>
#include <string>

#include "system/core/ref_count.h"
#include "system/math/math_types.h"
#include "visual/model/mesh_collision_geometry.h"

namespace tsr {

class IffInput;

// What the loader hands the builder for one COLL chunk.
struct MeshCollisionSource {
  // The model's resource path (empty when it has none).
  const char* path = "";
  // Positioned at the start of the chunk's payload; the builder is to read it whole.
  IffInput* iff = nullptr;
  uint32_t version = 0;
  // The texts of the model's name block, by index.
  std::span<const std::string> names;
  // The header's collision vector, as stored.
  Vector3 collision_vector{0, 0, 0};
  // Final bone index of each file bone.
  std::span<const int32_t> bone_map;
};

// Null when the chunk does not give a geometry. Runs on loader threads.
using MeshCollisionBuilder = RefPtr<MeshCollisionGeometry> (*)(const MeshCollisionSource& source);

// Installs `builder` (null removes it) and returns the one it replaces.
MeshCollisionBuilder SetMeshCollisionBuilder(MeshCollisionBuilder builder);
MeshCollisionBuilder GetMeshCollisionBuilder();

}  // namespace tsr
