#pragma once
// DecalGrid: how a world keeps its track decals. The registered tracks are an address-sorted
// set; a finished track whose cell lies farther from the reference cell (the camera's) than the
// distance threshold allows goes on the pending list, which the world takes off once per frame.
//
//   grid.InsertTrackDecal(track);                  // registration, under the world's decal lock
//   grid.GetCell(track->grid_cell, world_center);  // when the track is finished
//   grid.AddDecal(track);

#include <cstdint>

#include "system/containers/generic_array.h"
#include "system/math/math_types.h"
#include "system/threads/critical_section.h"
#include "visual/decals/address_sorted_array.h"

namespace tsr {

class TrackDecal;

// A grid cell: x then z.
struct DecalCell {
  int32_t x = 0;
  int32_t z = 0;

  friend bool operator==(const DecalCell&, const DecalCell&) = default;
};

class DecalGrid {
 public:
  // A cell spans 2^cell_shift world units along x and z (only the low five bits count).
  DecalGrid(uint32_t cell_shift, int32_t distance_threshold)
      : cell_shift_(cell_shift), distance_threshold_(distance_threshold) {}
  DecalGrid(const DecalGrid&) = delete;
  DecalGrid& operator=(const DecalGrid&) = delete;

  // The callers serialise these on one grid (the world's decal lock).
  // True when inserted; false when listed already.
  bool InsertTrackDecal(TrackDecal* decal);
  // True when it was listed and is gone; false when it was not listed.
  bool RemoveTrackDecal(const TrackDecal* decal);
  bool ContainsTrackDecal(const TrackDecal* decal) const;
  const AddressSortedArray<TrackDecal>& GetTrackDecals() const { return track_decals_; }

  // The cell of world `position` (y unused), written to `out` and returned. Each coordinate is
  // truncated toward zero into int32 (held to its range, NaN to 0), then shifted right
  // arithmetically, so cell 0 reaches from just above -1 to just below 2^cell_shift.
  DecalCell& GetCell(DecalCell& out, const Vector3& position) const;

  // Puts `decal` (its grid_cell set) on the pending list when its squared distance in cells from
  // the reference cell is above the threshold. Takes the grid's lock.
  void AddDecal(TrackDecal* decal);

  // The world's side, each under the grid's lock.
  void SetReferenceCell(DecalCell cell);
  DecalCell GetReferenceCell() const;
  // Hands over the pending list, leaving it empty.
  GenericArray<TrackDecal*> TakePendingDecals();
  // Drops every occurrence of `decal` from the pending list (it is about to be freed).
  void DropPendingDecal(const TrackDecal* decal);
  uint32_t GetPendingCount() const;

  uint32_t GetCellShift() const { return cell_shift_; }
  int32_t GetDistanceThreshold() const { return distance_threshold_; }

 private:
  AddressSortedArray<TrackDecal> track_decals_;
  DecalCell reference_cell_;
  // In order of arrival; neither sorted nor free of duplicates.
  GenericArray<TrackDecal*> pending_decals_;
  mutable CriticalSection lock_;
  uint32_t cell_shift_;
  // The largest squared distance in cells at which a decal stays off the pending list.
  int32_t distance_threshold_;
};

// The name the decal records use for the world's track decal registry.
using TrackDecalRegistry = DecalGrid;

}  // namespace tsr
