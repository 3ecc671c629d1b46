/*
 * Keeps decals in order of arrival and makes room for new ones. AttachDecal works under the
 * world's decal lock: it first drops the marks the new decal replaces, then the oldest ones over
 * the limits, and only then appends. Each listed decal points back to its list, and the count
 * follows every link and unlink. Dropped decals are detached and flagged, not freed.
 */
#include "visual/decals/decal_list.h"

#include <algorithm>

#include "system/threads/critical_section.h"
#include "visual/decals/world_decals.h"

namespace tsr {
namespace {

float DistanceSq(const Vector3& a, const Vector3& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  const float dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// Whether an older decal is the same mark as a new one landing at `center`.
bool IsReplacedBy(const Decal& old_decal, const Decal& decal) {
  // The centres must be closer than half the new decal's size: for size 2 the squared limit is
  // 0.25 * 4 = 1.
  return old_decal.HasFlag(kDecalBuilt) && !old_decal.HasFlag(kDecalKept) &&
         old_decal.material == decal.material &&
         DistanceSq(old_decal.center, decal.center) < 0.25f * decal.size * decal.size;
}

bool IsTrimmable(const Decal& decal) {
  return decal.HasFlag(kDecalBuilt) && decal.parent == nullptr && !decal.HasFlag(kDecalKept) &&
         !decal.IsTrack();
}

// Drops from `list` the decals `decal` replaces; answers the built triangles that stay.
uint64_t ReplaceSimilar(DecalList& list, const Decal& decal) {
  uint64_t triangles = 0;
  for (Decal& old_decal : list.decals) {
    if (IsReplacedBy(old_decal, decal)) {
      list.Remove(&old_decal);
      old_decal.FlagForRemoval();
    } else if (old_decal.HasFlag(kDecalBuilt)) {
      triangles += old_decal.triangle_count;
    }
  }
  return triangles;
}

// Drops the oldest trimmable decals while one more would pass the limits.
void TrimOldest(DecalList& list, uint64_t triangles, uint32_t max_decals, uint32_t max_triangles) {
  // Append adds at the back, so the walk meets the oldest first. With 8 listed and a limit of 8,
  // one drop gives 7 + 1 and ends it. Decals that may not be trimmed stay, even over the limit.
  for (auto it = list.decals.begin(); it != list.decals.end(); ++it) {
    if (uint64_t{list.count} + 1 <= max_decals && triangles <= max_triangles) return;
    Decal& old_decal = *it;
    if (!IsTrimmable(old_decal)) continue;
    list.Remove(&old_decal);
    old_decal.FlagForRemoval();
    triangles -= old_decal.triangle_count;
  }
}

}  // namespace

Decal* DecalList::PopHead() {
  Decal* decal = Head();
  if (decal == nullptr) return nullptr;
  decal->Unlink();
  decal->owning_list = nullptr;
  --count;
  return decal;
}

// Detaches without flagging, so that no surviving decal points to a destroyed list.
DecalList::~DecalList() {
  while (PopHead() != nullptr) {
  }
}

void DecalList::Append(Decal* decal) {
  // Leaving the former list first keeps that list's count right.
  decal->DetachFromList();
  decals.PushBack(decal);
  decal->owning_list = this;
  ++count;
}

void DecalList::Remove(Decal* decal) {
  if (decal->owning_list != this) return;
  if (decal->IsLinked()) {
    decal->Unlink();
    --count;
  }
  decal->owning_list = nullptr;
}

void DecalList::FlagAndDetachAll() {
  while (Decal* decal = PopHead()) decal->FlagForRemoval();
}

void AttachDecal(WorldDecals& world, Decal* decal, std::unique_ptr<DecalList>& slot,
                 uint32_t max_decals, uint32_t max_triangles) {
  CriticalSectionGuard guard(world.GetLock());
  if (!slot) slot = std::make_unique<DecalList>();
  DecalList& list = *slot;
  const uint64_t triangles = decal->IsTrack() ? 0 : ReplaceSimilar(list, *decal);
  TrimOldest(list, triangles, max_decals, max_triangles);
  list.Append(decal);
  // A sub-decal is not registered itself; flagging it marks its parent.
  if (decal->parent == nullptr) world.Register(decal);
}

bool RefreshSimilarDecal(WorldDecals& world, DecalList* list, const Material* material,
                         const Vector3& center, float size, float lifetime) {
  if (list == nullptr) return false;
  // The reach is half the size but at most about 0.32 units: size 1 gives 0.25, held to 0.1, while
  // size 0.5 gives 0.0625.
  const float reach_sq = std::min(0.25f * size * size, 0.1f);
  CriticalSectionGuard guard(world.GetLock());
  for (Decal& decal : list->decals) {
    if (decal.HasFlag(kDecalBuilt) && !decal.HasFlag(kDecalKept) && decal.parent == nullptr &&
        decal.material.Get() == material && DistanceSq(decal.center, center) < reach_sq) {
      decal.lifetime = lifetime;
      return true;
    }
  }
  return false;
}

}  // namespace tsr
