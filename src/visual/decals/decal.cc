/*
 * Prepares decal records for a new use, packs their vectors, and ties them to a list, a material
 * and a parent. Each derived Reset runs its base's Reset first and then empties what its own class
 * adds, so a track passes through all three levels. The destructor and Decal::Reset share
 * DetachFromList and ReleaseMaterial. FlagForRemoval marks the parent of a sub-decal, and
 * IsFlagged reads the mark back through the same link.
 */
#include "visual/decals/decal.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/numbers/saturating_cast.h"
#include "visual/decals/decal_list.h"
#include "visual/decals/tracks/track_decal.h"
#include "visual/materials/material.h"

namespace tsr {
namespace {

uint32_t PackComponent(float x) {
  // NaN and values below the range land on 0.
  return SaturatingRound<uint32_t>(std::min((x + 1.0f) * 511.5f, 1023.0f));
}

}  // namespace

uint32_t PackDecalVector(const Vector3& v) {
  // The cap at 1023 keeps each component inside its ten bits, so none spills into its neighbour:
  // (1, -1, 1) packs to 1023, 0, 1023, which is 0x3FF003FF.
  return PackComponent(v.z) << 20 | PackComponent(v.y) << 10 | PackComponent(v.x);
}

Decal::~Decal() {
  DetachFromList();
  ReleaseMaterial();
}

void Decal::Reset(RefPtr<Material> new_material, Entity* new_owner, uint32_t new_flags) {
  // Leaving the decal list comes before Unlink, because DecalList::Remove lowers its count only
  // for a decal that is still linked. Unlink then covers a record linked somewhere other than a
  // DecalList, such as a pool's free list.
  DetachFromList();
  Unlink();
  ReleaseMaterial();
  vertex_buffer.Clear();
  index_buffer.Clear();
  parent = nullptr;
  children.Clear();
  flags = new_flags;
  lifetime = kDecalDefaultLifetime;
  fade_time = kDecalDefaultFadeTime;
  radius = 0.0f;
  center = {0.0f, 0.0f, 0.0f};
  triangle_count = 0;
  material = std::move(new_material);
  if (material) material->AddUse();
  owner = new_owner;
}

bool Decal::IsFlagged() const {
  return HasFlag(kDecalFlagged) || (parent != nullptr && parent->HasFlag(kDecalFlagged));
}

void Decal::FlagForRemoval() {
  (parent != nullptr ? parent : this)->flags |= kDecalFlagged;
}

void Decal::DetachFromList() {
  if (owning_list != nullptr) owning_list->Remove(this);
}

void Decal::ReleaseMaterial() {
  if (material) material->ReleaseUse();
  material.Release();
  owner = nullptr;
}

void AddChild(Decal* parent, Decal* child) {
  child->parent = parent;
  GenericArray<Decal*>& children = parent->children;
  const auto place = std::lower_bound(
      children.begin(), children.end(), child,
      [](const Decal* a, const Decal* b) { return std::less<const Decal*>()(a, b); });
  // A second call with the same child finds it here and adds nothing.
  if (place != children.end() && *place == child) return;
  children.InsertPtrAt(static_cast<uint32_t>(place - children.begin()), child);
}

void StaticDecal::Reset(RefPtr<Material> new_material, Entity* new_owner, uint32_t new_flags) {
  Decal::Reset(std::move(new_material), new_owner, new_flags);
  vertices.Clear();
  indices.Clear();
}

void DynamicDecal::Reset(RefPtr<Material> new_material, Entity* new_owner, uint32_t new_flags) {
  Decal::Reset(std::move(new_material), new_owner, new_flags);
  vertices.Clear();
  indices.Clear();
}

void TrackDecal::Reset(RefPtr<Material> new_material, Entity* new_owner, uint32_t new_flags) {
  StaticDecal::Reset(std::move(new_material), new_owner, new_flags);
  extras.Clear();
  history.Clear();
  started = 0;
  v_accum = 0.0f;
  length = 0.0f;
  committed_vertex_count = 0;
  committed_index_count = 0;
  // The draw counts go too, so that a reused track never names the old strip's vertices.
  draw_vertex_count = 0;
  draw_index_count = 0;
  last_alpha = 0.0f;
  short_move_sum = 0.0f;
  pending_point = {0.0f, 0.0f, 0.0f};
  pending_normal = {0.0f, 0.0f, 0.0f};
  finalizing = 0;
  grid_cell = {};
  // Create takes the new owner's weak reference; a reused record must not keep the old one.
  owner_ref_.Release();
}

}  // namespace tsr
