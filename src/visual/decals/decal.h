#pragma once
// Decal records: a piece of geometry with its own material lying on an entity's mesh or on the
// terrain. StaticDecal keeps its own clipped vertices, DynamicDecal refers to the vertices of a
// skinned mesh so it deforms with them, TrackDecal (track_decal.h) grows point by point.
//
// Records are never freed by whoever detaches them: they are flagged (kDecalFlagged) and freed
// by the world's removal; released records wait in the DecalPool for reuse.
//
//   Decal* d = GetDecalPool()->AcquireDecal(DecalKind::kStatic, material, entity, 0, 8, 12);
//   ... fill it, then AttachDecal(world_decals, d, list_slot, kMeshMaxDecals,
//   kMeshMaxTriangles);

#include <cstdint>

#include "system/containers/generic_array.h"
#include "system/containers/intrusive_list.h"
#include "system/core/disable_copy.h"
#include "system/core/ref_count.h"
#include "system/math/math_types.h"
#include "visual/materials/material.h"

namespace tsr {

class Entity;
class RenderView;
struct DecalList;

enum class DecalKind : uint32_t { kStatic = 0, kDynamic = 1, kTrack = 2 };
inline constexpr uint32_t kDecalKindCount = 3;

// Decal flags; the projector's own flags are ORed into the same word.
// No lifetime fade; never replaced or trimmed.
inline constexpr uint32_t kDecalKept = 0x1;
// Geometry is complete (a track accepts no more points).
inline constexpr uint32_t kDecalBuilt = 0x2;
// Also drawn in the view's secondary pass.
inline constexpr uint32_t kDecalSecondaryPass = 0x4;
// Detached and waiting for the world to free it; no longer drawn.
inline constexpr uint32_t kDecalFlagged = 0x80000000u;

// Values a record takes at Reset.
inline constexpr float kDecalDefaultLifetime = 60.0f;
inline constexpr float kDecalDefaultFadeTime = 2.0f;

// Where the drawing copy of a decal's vertices or indices lives in the renderer's buffer pools.
struct DecalGpuHandle {
  uint64_t address = 0;
  uint32_t offset = 0;
  // -1: not allocated.
  int32_t slot = -1;

  bool IsAllocated() const { return slot != -1; }
  // Forgets the copy so that the next drawing uploads the geometry again.
  void Clear() { *this = DecalGpuHandle{}; }
};

// A unit vector packed 10:10:10 (z << 20 | y << 10 | x), each component x stored as
// round((x + 1) * 511.5). Components past the unit range are held to 0 and 1023 (NaN to 0).
uint32_t PackDecalVector(const Vector3& v);

class Decal : public IntrusiveListItem<Decal>, private CDisableCopy {
 public:
  virtual ~Decal();

  // Makes the record ready for a new use: no GPU copies, no parent, no list, no children,
  // `flags`, default lifetime and fade time, zero radius, center and triangles, one use of
  // `material`, `owner` (not counted), and out of any list.
  virtual void Reset(RefPtr<Material> new_material, Entity* new_owner, uint32_t new_flags);

  bool HasFlag(uint32_t flag) const { return (flags & flag) != 0; }
  bool IsTrack() const { return kind == DecalKind::kTrack; }
  // Flagged itself, or through the multi-geometry decal it belongs to.
  bool IsFlagged() const;
  // Flags the decal for removal: the parent when it has one (the whole multi-geometry decal
  // goes), else itself.
  void FlagForRemoval();
  // Leaves the decal list holding it, if any.
  void DetachFromList();
  // Gives back the use and reference of the material and forgets the owner.
  void ReleaseMaterial();

  // Links of the list the decal is in (a pool free list or a decal list) are the base's.
  const DecalKind kind;
  // The decal list holding it, or null.
  DecalList* owning_list = nullptr;
  // The first decal of a multi-geometry decal this one belongs to, or null.
  Decal* parent = nullptr;
  // The sub-decals of a multi-geometry decal, sorted by address.
  GenericArray<Decal*> children;
  // The entity (or terrain object) the decal lies on; not counted.
  Entity* owner = nullptr;
  // The decal holds one use of it from Reset until it is released.
  RefPtr<Material> material;
  uint32_t flags = 0;
  // The projector's size; for a track, its width in the owner's local units.
  float size = 0.0f;
  // Only the drawing's fade and RefreshSimilarDecal read it; nothing lowers it over time.
  float lifetime = kDecalDefaultLifetime;
  // While lifetime is below it the drawing scales alpha by lifetime / fade_time.
  float fade_time = kDecalDefaultFadeTime;
  // Largest distance of a vertex from center.
  float radius = 0.0f;
  // The projector's center in owner space.
  Vector3 center{0.0f, 0.0f, 0.0f};
  // Length covered by one unit of texture coordinate (the material's streaming hint).
  float uv_world_scale = 0.0f;
  // Index count / 3.
  uint32_t triangle_count = 0;
  // Passed unchanged in every draw command of the decal.
  uint32_t draw_param = 0;
  // Cleared whenever the geometry changes.
  DecalGpuHandle vertex_buffer;
  DecalGpuHandle index_buffer;
  // Normal, bitangent and tangent of the whole decal.
  Matrix33 frame{};

 protected:
  explicit Decal(DecalKind decal_kind) : kind(decal_kind) {}
};

// Inserts `child` into `parent`'s address-sorted children (once) and makes `parent` its parent.
void AddChild(Decal* parent, Decal* child);

// A static decal's vertex, 36 bytes. Vectors are packed with PackDecalVector.
struct StaticDecalVertex {
  Vector3 position;
  // Alpha in bits 24-31.
  uint32_t colour;
  float u;
  float v;
  uint32_t normal;
  uint32_t bitangent;
  uint32_t tangent;
};
static_assert(sizeof(StaticDecalVertex) == 36);

// Bytes the drawing writes per vertex: 24 in the first stream, 8 in the second.
inline constexpr uint32_t kDecalDrawVertexBytes = 32;

// A decal clipped once onto rigid geometry: its own welded vertices and 16-bit indices.
class StaticDecal : public Decal {
 public:
  StaticDecal() : Decal(DecalKind::kStatic) {}

  // Also empties both arrays (their blocks stay for reuse).
  void Reset(RefPtr<Material> new_material, Entity* new_owner, uint32_t new_flags) override;

  virtual uint32_t GetIndexCount() const { return indices.Count(); }
  virtual uint32_t GetVertexCount() const { return vertices.Count(); }
  // True when the decal is not to be drawn from `camera` within `max_distance` under `view`'s
  // clip planes; otherwise `out_radius` and `out_distance` are its screen-size inputs. The
  // decal lies in the space `transform` places.
  virtual bool Cull(const RenderView& view, const Vector3& camera, float max_distance,
                    const Matrix34& transform, float& out_radius, float& out_distance) const;
  // Writes the drawing vertices (24 bytes per vertex, then 8 per vertex) from `out` and
  // returns the end of what it wrote.
  virtual uint8_t* WriteVertices(uint8_t* out) const;

  GenericArray<StaticDecalVertex> vertices;
  GenericArray<uint16_t> indices;

 protected:
  explicit StaticDecal(DecalKind decal_kind) : Decal(decal_kind) {}
};

// A dynamic decal's vertex: a vertex of the skinned mesh and its texture coordinates.
struct DynamicDecalVertex {
  uint32_t mesh_vertex;
  float u;
  float v;
};
static_assert(sizeof(DynamicDecalVertex) == 12);

struct DecalUvRect {
  float min_u = 0.0f;
  float min_v = 0.0f;
  float max_u = 0.0f;
  float max_v = 0.0f;
};

// A decal on skinned geometry: whole touching triangles, naming the mesh's own vertices so that
// it deforms with them.
class DynamicDecal : public Decal {
 public:
  DynamicDecal() : Decal(DecalKind::kDynamic) {}

  // Also empties both arrays (their blocks stay for reuse).
  void Reset(RefPtr<Material> new_material, Entity* new_owner, uint32_t new_flags) override;

  uint32_t GetIndexCount() const { return indices.Count(); }
  uint32_t GetVertexCount() const { return vertices.Count(); }

  GenericArray<DynamicDecalVertex> vertices;
  GenericArray<uint16_t> indices;
  DecalUvRect uv_rect;
};

}  // namespace tsr
