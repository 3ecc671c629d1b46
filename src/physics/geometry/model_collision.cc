#include "physics/geometry/model_collision.h"

#include <cstring>
#include <string>
#include <utility>

#include "physics/geometry/collision_geometry.h"
#include "physics/query/finite_values.h"
#include "physics/query/shape_tag.h"
#include "physics/settings/physics_settings.h"
#include "visual/model/iff.h"

namespace tsr {
namespace {

constexpr uint32_t kEntryFloats = 12 + 3;
constexpr uint64_t kEntryBytes = 4 * 4 + kEntryFloats * 4;

template <typename Value>
void Put(std::vector<uint8_t>& out, const Value& value) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof(value));
}

template <typename Value>
bool Take(IffInput& iff, Value& value) {
  return iff.Read(&value, sizeof(value));
}

bool TakeVector(IffInput& iff, Vector3& v) {
  return Take(iff, v.x) && Take(iff, v.y) && Take(iff, v.z);
}

// A placement and size a shape can be made of: a NaN, infinite or negative value would carry
// into the bounds of every body the shape joins.
bool IsSoundShape(const ModelCollisionEntry& entry) {
  const Matrix34& p = entry.placement;
  const Vector3& size = entry.size;
  return IsFinite(p.axes.right) && IsFinite(p.axes.up) && IsFinite(p.axes.forward) &&
         IsFinite(p.position) && IsFinite(size) && size.x >= 0.0f && size.y >= 0.0f &&
         size.z >= 0.0f;
}

btCollisionShape* ShapeOf(const PhysicsSettings& settings, uint32_t kind, const Vector3& size) {
  switch (kind) {
    case 1:
      return settings.CreateSphereShape(size.x);
    case 2:
      return settings.CreateBoxShape(size);
    case 3:
      return settings.CreateCapsuleShape(size.x, size.y);
    case 4:
      return settings.CreateCylinderShape(size.x, size.y);
    default:
      return nullptr;
  }
}

// Reads one entry; false for a damaged one. The shape is made last, so a failure leaks none.
bool ReadEntry(IffInput& iff, const MeshCollisionSource& source, const PhysicsSettings& settings,
               CollisionGeometryEntry& out) {
  ModelCollisionEntry entry;
  if (!Take(iff, entry.name) || !Take(iff, entry.bone) || !Take(iff, entry.kind) ||
      !Take(iff, entry.layer_mask) || !TakeVector(iff, entry.placement.axes.right) ||
      !TakeVector(iff, entry.placement.axes.up) || !TakeVector(iff, entry.placement.axes.forward) ||
      !TakeVector(iff, entry.placement.position) || !TakeVector(iff, entry.size)) {
    return false;
  }
  if (entry.name >= source.names.size() || !IsSoundShape(entry)) return false;
  if (entry.bone < -1 ||
      (entry.bone >= 0 && static_cast<size_t>(entry.bone) >= source.bone_map.size())) {
    return false;
  }
  out.name = source.names[entry.name];
  out.kind = static_cast<int32_t>(entry.kind);
  out.bone = entry.bone < 0 ? -1 : source.bone_map[static_cast<size_t>(entry.bone)];
  out.transform = entry.placement;
  out.layer_mask = entry.layer_mask;
  out.surface = PhysicsSettings::GetDefaultSurfaceProperties();
  out.shape = ShapeOf(settings, entry.kind, entry.size);
  return out.shape != nullptr;
}

}  // namespace

std::vector<uint8_t> WriteModelCollision(std::span<const ModelCollisionEntry> entries) {
  std::vector<uint8_t> out;
  Put(out, static_cast<uint32_t>(entries.size()));
  for (const ModelCollisionEntry& entry : entries) {
    Put(out, entry.name);
    Put(out, entry.bone);
    Put(out, entry.kind);
    Put(out, entry.layer_mask);
    for (const Vector3* v :
         {&entry.placement.axes.right, &entry.placement.axes.up, &entry.placement.axes.forward,
          &entry.placement.position, &entry.size}) {
      Put(out, v->x);
      Put(out, v->y);
      Put(out, v->z);
    }
  }
  return out;
}

RefPtr<MeshCollisionGeometry> BuildModelCollision(const MeshCollisionSource& source) {
  IffInput& iff = *source.iff;
  // A damaged chunk goes back to its start: left unread, it fails the loader's end check.
  const uint64_t start = iff.Tell();
  auto damaged = [&] {
    iff.Seek(start);
    return RefPtr<MeshCollisionGeometry>();
  };
  uint32_t count = 0;
  if (!Take(iff, count) || count > iff.GetChunkRemaining() / kEntryBytes) return damaged();
  // Shapes need only the margin of the settings: a model loaded before physics starts still
  // gets its geometry.
  static const PhysicsSettings kDefaults;
  const PhysicsSettings* in_use = PhysicsSettings::Get();
  const PhysicsSettings& settings = in_use != nullptr ? *in_use : kDefaults;
  std::vector<CollisionGeometryEntry> entries(count);
  for (CollisionGeometryEntry& entry : entries) {
    if (!ReadEntry(iff, source, settings, entry)) {
      // The made shapes are owned by no geometry yet.
      for (CollisionGeometryEntry& made : entries) DeleteShape(made.shape);
      return damaged();
    }
  }
  if (entries.empty()) return RefPtr<MeshCollisionGeometry>();
  return CollisionGeometry::Create(std::move(entries));
}

}  // namespace tsr
