#pragma once
// DecalList: the decals lying on one geometry of one entity (or on the terrain), oldest first.
// Lists and the world's decal arrays change only under the world's decal lock
// (WorldDecals::GetLock), which the drawing also holds while it walks a list.
//
//   std::unique_ptr<DecalList>& slot = component->GetDecalListSlot(geometry + 1);
//   AttachDecal(world_decals, decal, slot, kMeshMaxDecals, kMeshMaxTriangles);

#include <cstdint>
#include <memory>

#include "system/containers/intrusive_list.h"
#include "system/core/ref_count.h"
#include "system/math/math_types.h"
#include "visual/decals/decal.h"

namespace tsr {

class WorldDecals;

// Limits per list: decals and summed triangles.
inline constexpr uint32_t kMeshMaxDecals = 64;
inline constexpr uint32_t kMeshMaxTriangles = 8192;
inline constexpr uint32_t kTrackMaxDecals = 256;
inline constexpr uint32_t kTrackMaxTriangles = 65536;

struct DecalList {
  DecalList() = default;
  DecalList(const DecalList&) = delete;
  DecalList& operator=(const DecalList&) = delete;
  // Leaves its decals unlinked (not flagged: FlagAndDetachAll is the owner's job).
  ~DecalList();

  uint32_t count = 0;
  // Head (oldest) to tail.
  IntrusiveList<Decal> decals;

  Decal* Head() { return decals.Front(); }
  Decal* Tail() { return decals.Back(); }
  // Links `decal` at the tail and makes this its owning list.
  void Append(Decal* decal);
  // Unlinks `decal` when this list holds it; the decal forgets the list.
  void Remove(Decal* decal);
  // Unlinks every decal and flags it for removal: what a geometry's list does when its
  // component leaves the world.
  void FlagAndDetachAll();

 private:
  // Unlinks the oldest decal, which forgets the list; null when the list is empty.
  Decal* PopHead();
};

// Puts `decal` at the tail of the list in `slot` (made when empty) under the world's decal lock.
// A non-track decal first replaces the built decals of its material that are not kept and lie
// within half its size; then the oldest built, unparented, unkept non-track decals are trimmed
// while the list would pass `max_decals` or its built triangles `max_triangles`. Replaced and
// trimmed decals are flagged, not freed. A decal without a parent is registered with the world
// (tracks in its grid), so that RemoveDecal can free it.
void AttachDecal(WorldDecals& world, Decal* decal, std::unique_ptr<DecalList>& slot,
                 uint32_t max_decals, uint32_t max_triangles);

// When `list` holds a built, unkept, unparented decal of `material` whose center lies within
// min(0.25 * size^2, 0.1) (squared) of `center`, sets its lifetime and answers true: the caller
// then makes no new decal. False without a list.
bool RefreshSimilarDecal(WorldDecals& world, DecalList* list, const Material* material,
                         const Vector3& center, float size, float lifetime);

}  // namespace tsr
