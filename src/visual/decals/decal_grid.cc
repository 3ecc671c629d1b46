#include "visual/decals/decal_grid.h"

#include <cmath>
#include <limits>
#include <utility>

#include "platform/numbers/saturating_cast.h"
#include "visual/decals/tracks/track_decal.h"

namespace tsr {
namespace {

// Truncation toward zero into int32, with the coordinates a float can hold beyond that range
// held to its ends and NaN taken as 0 (a plain conversion of those is undefined).
int32_t TruncateToInt32(float value) {
  return SaturatingCast<int32_t>(value);
}

uint64_t Magnitude(int64_t value) {
  return value < 0 ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value);
}

}  // namespace

bool DecalGrid::InsertTrackDecal(TrackDecal* decal) {
  return track_decals_.Insert(decal);
}

bool DecalGrid::RemoveTrackDecal(const TrackDecal* decal) {
  return track_decals_.Remove(decal);
}

bool DecalGrid::ContainsTrackDecal(const TrackDecal* decal) const {
  return track_decals_.Contains(decal);
}

DecalCell& DecalGrid::GetCell(DecalCell& out, const Vector3& position) const {
  const uint32_t shift = cell_shift_ & 31u;
  // Arithmetic shift of a negative value: floor division by 2^shift.
  out.x = TruncateToInt32(position.x) >> shift;
  out.z = TruncateToInt32(position.z) >> shift;
  return out;
}

void DecalGrid::AddDecal(TrackDecal* decal) {
  CriticalSectionGuard guard(lock_);
  // Cell offsets span up to 2^32 - 1, so their squares fit only unsigned 64 bits, and their
  // sum is held at the top rather than wrapped.
  const uint64_t dx = Magnitude(int64_t{decal->grid_cell.x} - reference_cell_.x);
  const uint64_t dz = Magnitude(int64_t{decal->grid_cell.z} - reference_cell_.z);
  const uint64_t dx_sq = dx * dx;
  const uint64_t dz_sq = dz * dz;
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  const uint64_t distance_sq = dx_sq > kMax - dz_sq ? kMax : dx_sq + dz_sq;
  if (distance_threshold_ >= 0 && distance_sq <= static_cast<uint64_t>(distance_threshold_)) {
    return;
  }
  pending_decals_.Push(decal);
}

void DecalGrid::SetReferenceCell(DecalCell cell) {
  CriticalSectionGuard guard(lock_);
  reference_cell_ = cell;
}

DecalCell DecalGrid::GetReferenceCell() const {
  CriticalSectionGuard guard(lock_);
  return reference_cell_;
}

GenericArray<TrackDecal*> DecalGrid::TakePendingDecals() {
  CriticalSectionGuard guard(lock_);
  return std::exchange(pending_decals_, GenericArray<TrackDecal*>());
}

void DecalGrid::DropPendingDecal(const TrackDecal* decal) {
  CriticalSectionGuard guard(lock_);
  uint32_t kept = 0;
  for (TrackDecal* pending : pending_decals_) {
    if (pending != decal) pending_decals_[kept++] = pending;
  }
  while (pending_decals_.Count() > kept) pending_decals_.PopBack();
}

uint32_t DecalGrid::GetPendingCount() const {
  CriticalSectionGuard guard(lock_);
  return pending_decals_.Count();
}

}  // namespace tsr
