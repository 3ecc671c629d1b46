#pragma once
// DecalPool: recycles decal records. Released records wait in one free list per kind, at most
// kMaxFreeDecals each, and are handed out again when their previous geometry was at least as
// large as the new request. The process has one pool, installed with SetDecalPool by whoever
// draws decals (the host engine at start, tests their own); without one no decal is acquired.
//
//   DecalPool pool;
//   SetDecalPool(&pool);
//   Decal* d = GetDecalPool()->AcquireDecal(DecalKind::kStatic, material, entity, 0, 8, 12);
//   GetDecalPool()->ReleaseDecal(d);

#include <cstdint>

#include "system/containers/intrusive_list.h"
#include "system/core/disable_copy.h"
#include "system/core/ref_count.h"
#include "system/threads/critical_section.h"
#include "visual/decals/decal.h"

namespace tsr {

class DecalPool : private CDisableCopyMove {
 public:
  static constexpr uint32_t kMaxFreeDecals = 32;

  DecalPool() = default;
  // Destroys the records still waiting.
  ~DecalPool();

  // A record of `kind` Reset for `material`, `owner` and `flags`, or null for an unknown kind.
  // Static and dynamic records come from their free list when one's previous use had at least
  // `vertex_count` vertices and `index_count` indices, else they are made with exactly that
  // room; a track takes any free track, else a new one with room for 200 of each.
  Decal* AcquireDecal(DecalKind kind, RefPtr<Material> material, Entity* owner, uint32_t flags,
                      uint32_t vertex_count, uint32_t index_count);
  // Unlinks `decal` from its list, gives back its material and owner, releases its children the
  // same way, and keeps it for reuse when its kind's free list has room, else destroys it.
  void ReleaseDecal(Decal* decal);

  uint32_t GetFreeCount(DecalKind kind) const;

 private:
  struct FreeList {
    IntrusiveList<Decal> decals;
    uint32_t count = 0;
  };

  Decal* TakeFitting(FreeList& list, DecalKind kind, uint32_t vertex_count, uint32_t index_count);
  void ReleaseLocked(Decal* decal);

  FreeList free_[kDecalKindCount];
  mutable CriticalSection lock_;
};

// Detaches `decal` and its children and deletes them, without a pool.
void DestroyDecal(Decal* decal);
// Releases to the process-wide pool, or destroys when there is none.
void ReleaseDecalToPool(Decal* decal);

// The process-wide pool, or null. The setter does not take ownership and answers the pool it
// replaces.
DecalPool* GetDecalPool();
DecalPool* SetDecalPool(DecalPool* pool);

}  // namespace tsr
