#pragma once
// A model's COLL chunk as the physics library lays it out, and the builder that makes the model's
// CollisionGeometry of it. The model loader reaches the builder through the hook that
// InstallPhysicsHooks installs (visual/model/mesh_collision_builder.h).
//
// The payload, little-endian: u32 entry count, then per entry u32 name (an index into the
// model's name table), i32 bone (a file bone index, -1 for none), u32 kind (1 sphere, 2 box,
// 3 capsule, 4 cylinder), u32 layer mask, 12 floats of placement (right, up, forward, position)
// and 3 floats of size (box: edge sizes; sphere: radius; capsule and cylinder: radius, height).
//
//   std::vector<uint8_t> payload = WriteModelCollision(entries);   // a model writer
//   RefPtr<MeshCollisionGeometry> geometry = BuildModelCollision(source);   // the loader's hook

#include <cstdint>
#include <span>
#include <vector>

#include "system/core/ref_count.h"
#include "system/math/math_types.h"
#include "visual/model/mesh_collision_builder.h"

namespace tsr {

struct ModelCollisionEntry {
  uint32_t name = 0;
  int32_t bone = -1;
  // As CollisionGeometryEntry::kind; only the primitive kinds 1 to 4 are stored.
  uint32_t kind = 0;
  uint32_t layer_mask = 0xFFFFFFFFu;
  Matrix34 placement;
  Vector3 size{0, 0, 0};
};

// The bytes of a COLL chunk's payload holding `entries`.
std::vector<uint8_t> WriteModelCollision(std::span<const ModelCollisionEntry> entries);

// Reads the chunk whole into a geometry whose shapes come from the physics settings in use (the
// defaults without any) and whose surfaces are the default surface. Null for an empty list; a
// damaged chunk (an unknown kind, a name or bone out of range, fewer bytes than entries, a
// placement or size that is not finite, a negative size) is left unread from its start, so the
// loader's end check fails the model.
RefPtr<MeshCollisionGeometry> BuildModelCollision(const MeshCollisionSource& source);

}  // namespace tsr
