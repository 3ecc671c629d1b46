/*
 * Sorts parentless decals into two address-sorted arrays or, for tracks, a grid, and returns them
 * to the pool when they are removed. Registration, lookup and removal share one lock, and a decal
 * leaves its container before it is released, so no list keeps a pointer to a pooled record.
 */
#include "visual/decals/world_decals.h"

#include <initializer_list>

#include "visual/decals/decal_pool.h"
#include "visual/decals/tracks/track_decal.h"

namespace tsr {
namespace {

// Only for decals of the track kind.
TrackDecal* AsTrack(Decal* decal) {
  return static_cast<TrackDecal*>(decal);
}

}  // namespace

WorldDecals::WorldDecals() = default;

WorldDecals::~WorldDecals() {
  CriticalSectionGuard guard(lock_);
  for (AddressSortedArray<Decal>* decals : {&kept_, &plain_}) {
    while (decals->Count() > 0) {
      Decal* decal = (*decals)[decals->Count() - 1];
      decals->Remove(decal);
      ReleaseDecalToPool(decal);
    }
  }
  // A reference to the grid's own list: its count falls with each RemoveTrackDecal, which is what
  // ends the loop.
  const AddressSortedArray<TrackDecal>& tracks = grid_.GetTrackDecals();
  while (tracks.Count() > 0) {
    TrackDecal* track = tracks[tracks.Count() - 1];
    grid_.RemoveTrackDecal(track);
    ReleaseDecalToPool(track);
  }
}

AddressSortedArray<Decal>& WorldDecals::ArrayFor(const Decal* decal) {
  // The flag is read at registration only; RemoveDecal tries both arrays, so a later flag change
  // cannot hide a decal from it.
  return decal->HasFlag(kDecalKept) ? kept_ : plain_;
}

void WorldDecals::Register(Decal* decal) {
  CriticalSectionGuard guard(lock_);
  // A decal with a parent is not entered, so RemoveDecal answers false for it and leaves it alone.
  if (decal->parent != nullptr) return;
  if (decal->IsTrack()) {
    grid_.InsertTrackDecal(AsTrack(decal));
  } else {
    ArrayFor(decal).Insert(decal);
  }
}

bool WorldDecals::IsRegistered(const Decal* decal) {
  CriticalSectionGuard guard(lock_);
  return kept_.Contains(decal) || plain_.Contains(decal) ||
         grid_.GetTrackDecals().ContainsAddress(decal);
}

bool WorldDecals::RemoveDecal(Decal* decal) {
  CriticalSectionGuard guard(lock_);
  // The address decides before the record is read: a stale handle may name freed memory.
  if (!kept_.Remove(decal) && !plain_.Remove(decal)) {
    if (!grid_.GetTrackDecals().ContainsAddress(decal)) return false;
    // Registered in the grid, so it is a track.
    TrackDecal* track = AsTrack(decal);
    grid_.RemoveTrackDecal(track);
    // The pending list holds its own pointers, so it must drop the track before the release below.
    grid_.DropPendingDecal(track);
  }
  ReleaseDecalToPool(decal);
  return true;
}

void WorldDecals::FreeFlaggedDecals() {
  CriticalSectionGuard guard(lock_);
  for (AddressSortedArray<Decal>* decals : {&kept_, &plain_}) {
    // Backwards, so that a removal moves only entries already visited.
    for (uint32_t i = decals->Count(); i-- > 0;) {
      Decal* decal = (*decals)[i];
      if (!decal->IsFlagged()) continue;
      decals->Remove(decal);
      ReleaseDecalToPool(decal);
    }
  }
}

void WorldDecals::SetGridReference(const Vector3& camera) {
  DecalCell cell;
  grid_.SetReferenceCell(grid_.GetCell(cell, camera));
}

uint32_t WorldDecals::DrainPendingTrackDecals() {
  return grid_.TakePendingDecals().Count();
}

uint32_t WorldDecals::GetKeptCount() {
  CriticalSectionGuard guard(lock_);
  return kept_.Count();
}

uint32_t WorldDecals::GetPlainCount() {
  CriticalSectionGuard guard(lock_);
  return plain_.Count();
}

}  // namespace tsr
