/*
 * Recycles decal records by kind, so that a release can serve a later acquire without an
 * allocation. A request searches its kind's free list under the lock, makes a record when nothing
 * fits, and resets it either way. A release strips the record of list, material and children
 * before it is parked or deleted; the path without a pool strips it the same way. The process-wide
 * pointer owns nothing, so a pool has to be uninstalled before it is destroyed.
 */
#include "visual/decals/decal_pool.h"

#include <atomic>
#include <utility>

#include "visual/decals/tracks/track_decal.h"

namespace tsr {
namespace {

std::atomic<DecalPool*> g_decal_pool{nullptr};

uint32_t KindIndex(DecalKind kind) {
  return static_cast<uint32_t>(kind);
}

// A static or dynamic record's geometry counts from its previous use.
template <typename T>
bool Fits(const Decal& decal, uint32_t vertex_count, uint32_t index_count) {
  // The cast is unchecked: T has to match the kind of the list being searched. A record that last
  // held 8 vertices fits a request for 6, not one for 9.
  const auto& record = static_cast<const T&>(decal);
  return record.vertices.Count() >= vertex_count && record.indices.Count() >= index_count;
}

template <typename T>
Decal* MakeWithRoom(uint32_t vertex_count, uint32_t index_count) {
  auto* decal = new T();
  decal->vertices.Reserve(vertex_count);
  decal->indices.Reserve(index_count);
  return decal;
}

Decal* MakeTrack() {
  auto* track = new TrackDecal();
  track->vertices.Reserve(kTrackDecalStartCapacity);
  track->indices.Reserve(kTrackDecalStartCapacity);
  track->extras.Reserve(kTrackDecalStartCapacity);
  return track;
}

// Gives back what the record holds, children first; the record itself stays.
void StripForRelease(Decal* decal, void (*release_child)(Decal*, void*), void* context) {
  decal->DetachFromList();
  decal->ReleaseMaterial();
  GenericArray<Decal*> children = std::move(decal->children);
  for (Decal* child : children) release_child(child, context);
}

}  // namespace

DecalPool::~DecalPool() {
  for (FreeList& list : free_) {
    while (Decal* decal = list.decals.Front()) {
      decal->Unlink();
      delete decal;
    }
    list.count = 0;
  }
}

Decal* DecalPool::AcquireDecal(DecalKind kind, RefPtr<Material> material, Entity* owner,
                               uint32_t flags, uint32_t vertex_count, uint32_t index_count) {
  if (KindIndex(kind) >= kDecalKindCount) return nullptr;
  Decal* decal = nullptr;
  {
    CriticalSectionGuard guard(lock_);
    decal = TakeFitting(free_[KindIndex(kind)], kind, vertex_count, index_count);
  }
  // The lock is already dropped here, so an allocation does not hold up other threads.
  if (decal == nullptr) {
    switch (kind) {
      case DecalKind::kStatic:
        decal = MakeWithRoom<StaticDecal>(vertex_count, index_count);
        break;
      case DecalKind::kDynamic:
        decal = MakeWithRoom<DynamicDecal>(vertex_count, index_count);
        break;
      case DecalKind::kTrack:
        decal = MakeTrack();
        break;
    }
  }
  // A recycled record carries its last geometry up to this point, since Fits measures it.
  decal->Reset(std::move(material), owner, flags);
  return decal;
}

Decal* DecalPool::TakeFitting(FreeList& list, DecalKind kind, uint32_t vertex_count,
                              uint32_t index_count) {
  for (Decal& decal : list.decals) {
    const bool fits =
        kind == DecalKind::kTrack ||
        (kind == DecalKind::kStatic ? Fits<StaticDecal>(decal, vertex_count, index_count)
                                    : Fits<DynamicDecal>(decal, vertex_count, index_count));
    if (!fits) continue;
    // The first fit is taken, not the tightest. The loop has to end here, as it cannot step on
    // from an unlinked record.
    decal.Unlink();
    --list.count;
    return &decal;
  }
  return nullptr;
}

void DecalPool::ReleaseDecal(Decal* decal) {
  if (decal == nullptr) return;
  CriticalSectionGuard guard(lock_);
  ReleaseLocked(decal);
}

void DecalPool::ReleaseLocked(Decal* decal) {
  // Children come back here and not through ReleaseDecal, which would take the lock again. They
  // also claim places first: with 31 static records waiting, a static parent's one static child
  // fills the last place and the parent is deleted.
  StripForRelease(
      decal, [](Decal* child, void* pool) { static_cast<DecalPool*>(pool)->ReleaseLocked(child); },
      this);
  FreeList& list = free_[KindIndex(decal->kind)];
  if (list.count < kMaxFreeDecals) {
    list.decals.PushBack(decal);
    ++list.count;
  } else {
    delete decal;
  }
}

uint32_t DecalPool::GetFreeCount(DecalKind kind) const {
  CriticalSectionGuard guard(lock_);
  return free_[KindIndex(kind)].count;
}

void DestroyDecal(Decal* decal) {
  if (decal == nullptr) return;
  StripForRelease(
      decal, [](Decal* child, void*) { DestroyDecal(child); }, nullptr);
  delete decal;
}

void ReleaseDecalToPool(Decal* decal) {
  if (DecalPool* pool = GetDecalPool()) {
    pool->ReleaseDecal(decal);
  } else {
    DestroyDecal(decal);
  }
}

DecalPool* GetDecalPool() {
  // Pairs with the exchange in SetDecalPool: a thread that sees the pointer also sees the pool
  // constructed.
  return g_decal_pool.load(std::memory_order_acquire);
}

DecalPool* SetDecalPool(DecalPool* pool) {
  return g_decal_pool.exchange(pool, std::memory_order_acq_rel);
}

}  // namespace tsr
