#pragma once
// WorldDecals: a world's decal bookkeeping. Every attached decal without a parent is registered
// here (tracks in the grid, others in the kept or plain array by flag kDecalKept), so that the
// world can free it: RemoveDecal when a script asks, FreeFlaggedDecals once per frame for the
// flagged static and dynamic decals that no script holds. The decal lock guards the decal
// lists and the arrays; the drawing holds it while it walks a list.
//
//   CriticalSectionGuard guard(world_decals.GetLock());   // drawing a list
//   world_decals.FreeFlaggedDecals();                     // between draw passes
//   world_decals.RemoveDecal(handle);                     // a script's RemoveDecal

#include <cstdint>

#include "system/math/math_types.h"
#include "system/threads/critical_section.h"
#include "visual/decals/address_sorted_array.h"
#include "visual/decals/decal.h"
#include "visual/decals/decal_grid.h"

namespace tsr {

class WorldDecals {
 public:
  // A grid cell spans 64 units; tracks farther than 4 cells from the camera's go pending.
  static constexpr uint32_t kGridCellShift = 6;
  static constexpr int32_t kGridDistanceThreshold = 16;

  WorldDecals();
  WorldDecals(const WorldDecals&) = delete;
  WorldDecals& operator=(const WorldDecals&) = delete;
  // Releases every decal still registered.
  ~WorldDecals();

  CriticalSection& GetLock() { return lock_; }

  // Registers a decal without a parent unless it is registered already. The caller holds the
  // decal lock (AttachDecal does).
  void Register(Decal* decal);
  bool IsRegistered(const Decal* decal);

  // Frees `decal` when it is registered in this world: it leaves its array or the grid (and
  // every place on the grid's pending list) and goes back to the pool. Anything else, a decal
  // already removed included, is left alone and answers false; `decal` is not read then.
  bool RemoveDecal(Decal* decal);

  // Frees the flagged static and dynamic decals (replaced, trimmed, or left by their
  // geometry's component). Flagged tracks wait for RemoveDecal: scripts hold their handles.
  void FreeFlaggedDecals();

  // Centres the grid's distance test on the cell of `camera`.
  void SetGridReference(const Vector3& camera);
  // Takes the far finished tracks off the grid's pending list. They stay registered and drawn
  // until a script removes them; taking them keeps the list from growing without bound.
  // Answers how many were taken.
  uint32_t DrainPendingTrackDecals();

  DecalGrid& GetGrid() { return grid_; }
  uint32_t GetKeptCount();
  uint32_t GetPlainCount();

 private:
  AddressSortedArray<Decal>& ArrayFor(const Decal* decal);

  CriticalSection lock_;
  AddressSortedArray<Decal> kept_;
  AddressSortedArray<Decal> plain_;
  DecalGrid grid_{kGridCellShift, kGridDistanceThreshold};
};

}  // namespace tsr
