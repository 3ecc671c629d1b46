// TrackDecal's life as scripts drive it: creation (also as the continuation of a finished
// track), the points it is fed, and its closing.

#include <cmath>
#include <cstdint>
#include <span>
#include <utility>

#include "entity_runtime/components/entity_visual.h"
#include "entity_runtime/entities/entity.h"
#include "platform/numbers/saturating_cast.h"
#include "system/math/finite.h"
#include "system/threads/critical_section.h"
#include "visual/decals/decal_list.h"
#include "visual/decals/decal_pool.h"
#include "visual/decals/decal_surface.h"
#include "visual/decals/decal_world_record.h"
#include "visual/decals/tracks/terrain.h"
#include "visual/decals/tracks/track_decal.h"
#include "visual/decals/tracks/track_decal_params.h"
#include "visual/decals/world_decals.h"
#include "visual/device/texture.h"
#include "visual/materials/material.h"

namespace tsr {
namespace {

// Indices committed past this stop the track.
constexpr uint32_t kMaxCommittedIndices = 60000;
// A move at least this long (squared) commits a segment; shorter ones rebuild the open one.
constexpr float kCommitDistanceSq = 0.1f;
// Short moves are merged only when the point moves more than this (squared).
constexpr float kMinShortMoveSq = 0.000001f;

TrackDecalParams g_track_params;

Vector3 RotateVector(const Matrix33& axes, const Vector3& v) {
  return axes.right * v.x + axes.up * v.y + axes.forward * v.z;
}

Vector3 TransformPoint(const Matrix34& m, const Vector3& p) {
  return RotateVector(m.axes, p) + m.position;
}

Vector3 Normalized(const Vector3& v) {
  Vector3 out = v;
  out.Normalize();
  return out;
}

bool IsZero(const Vector3& v) {
  return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// The inverse of an entity's world transform: the full inverse when it is scaled, else the
// transposed rotation.
Matrix34 InverseWorld(const Entity& entity) {
  const EntityTransform& world = entity.GetWorldTransform();
  Matrix34 inverse;
  if (world.IsScaled()) {
    Matrix34::Invert(world.matrix, inverse);
    return inverse;
  }
  const Matrix33& a = world.matrix.axes;
  inverse.axes = {{a.right.x, a.up.x, a.forward.x},
                  {a.right.y, a.up.y, a.forward.y},
                  {a.right.z, a.up.z, a.forward.z}};
  inverse.position = RotateVector(inverse.axes, world.matrix.position) * -1.0f;
  return inverse;
}

// A coordinate as a terrain cell: truncated toward zero, held to the int32 range (NaN to 0).
int32_t CellCoordinate(float scaled) {
  return SaturatingCast<int32_t>(scaled);
}

// Width over height of the first texture `material` draws with, as the track's texture runs
// along it; a material without a texture counts as a 1 x 1 placeholder.
void TextureDimensions(Material& material, uint32_t& width, uint32_t& height) {
  width = 1;
  height = 1;
  for (uint32_t i = 0; i < material.GetParamCount(); ++i) {
    const MaterialTextureEntry* entry = material.GetTextureEntry(i, nullptr, -1, 0.0);
    if (entry == nullptr || entry->texture == nullptr) continue;
    const SoftwareTexture* image = entry->texture->GetImage();
    if (image == nullptr) return;
    width = image->GetWidth();
    height = image->GetHeight();
    return;
  }
}

}  // namespace

const TrackDecalParams& GetTrackDecalParams() {
  return g_track_params;
}

TrackDecalParams SetTrackDecalParams(const TrackDecalParams& params) {
  return std::exchange(g_track_params, params);
}

bool SetGlobalTrackParams(float min_distance, float join_distance) {
  if (!std::isfinite(min_distance) || !std::isfinite(join_distance)) return false;
  g_track_params.min_point_distance_sq = min_distance * min_distance;
  g_track_params.join_distance_sq = join_distance * join_distance;
  return true;
}

TrackDecal* TrackDecal::Create(Entity* entity, const Vector3& point, const Vector3& normal,
                               float width, float lifetime, RefPtr<Material> material,
                               const TrackDecal* previous, float alpha) {
  DecalPool* pool = GetDecalPool();
  if (pool == nullptr || entity == nullptr || !material) return nullptr;
  if (!(width > 0.0f) || !std::isfinite(width) || !IsFinite(point) || !IsFinite(normal)) {
    return nullptr;
  }
  auto* track = static_cast<TrackDecal*>(
      pool->AcquireDecal(DecalKind::kTrack, std::move(material), entity, 0, 0, 0));
  if (track == nullptr) return nullptr;
  track->owner_ref_ = RefPtr<WeakPtrTracker>(entity->GetWeakRef());
  track->box = {{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
  track->world_width = width;
  track->size = width / entity->GetWorldTransform().scale;
  track->lifetime = lifetime;
  // A previous track whose owner is gone has no place to continue from.
  const bool started =
      previous == nullptr || previous->GetLiveOwner() == nullptr || previous->indices.IsEmpty()
          ? track->StartNew(point, normal, alpha)
          : track->StartAfter(*previous, point, normal, alpha);
  if (started) return track;
  track->Discard();
  return nullptr;
}

bool TrackDecal::StartNew(const Vector3& point, const Vector3& normal, float alpha) {
  Entity* entity = GetLiveOwner();
  if (entity == nullptr) return false;
  v_accum = 0.0f;
  history.Push({point, normal, alpha});
  const Matrix34 inverse = InverseWorld(*entity);
  return Start(TransformPoint(inverse, point), Normalized(RotateVector(inverse.axes, normal)),
               alpha);
}

bool TrackDecal::StartAfter(const TrackDecal& previous, const Vector3& point, const Vector3& normal,
                            float alpha) {
  Entity* entity = GetLiveOwner();
  if (entity == nullptr) return false;
  const TrackDecalParams& params = GetTrackDecalParams();
  // The previous track's direction and normal are in its owner's space.
  const Matrix33& previous_axes = previous.GetLiveOwner()->GetWorldTransform().matrix.axes;
  const Vector3 end = previous.GetLastPoint();
  const Vector3 behind = end - Normalized(RotateVector(previous_axes, previous.segment_direction)) *
                                   params.join_distance_sq;
  v_accum = previous.v_accum - params.join_distance_sq * previous.uv_scale;
  history.Push(
      {behind,
       Normalized(RotateVector(entity->GetWorldTransform().matrix.axes, previous.last_normal)),
       previous.last_alpha});
  const Matrix34 inverse = InverseWorld(*entity);
  return Start(TransformPoint(inverse, behind), previous.last_normal, previous.last_alpha) &&
         AddPoint(TransformPoint(inverse, end), previous.last_normal, previous.last_alpha, true) &&
         AddPoint(point, normal, alpha, false);
}

void TrackDecal::Discard() {
  // A track the world knows must leave it before it is freed.
  DecalWorldRecord* world = GetOwnerWorld();
  if (world != nullptr && world->decals.RemoveDecal(this)) return;
  ReleaseDecalToPool(this);
}

bool TrackDecal::Start(const Vector3& p, const Vector3& n, float alpha) {
  const Terrain* terrain = GetOwnerTerrain();
  if (terrain == nullptr) {
    flags |= kDecalBuilt;
    return false;
  }
  cell_rect = CellsOf(*terrain, std::span<const Vector3>(&p, 1));
  last_point = p;
  segment_start = p;
  last_normal = n;
  last_alpha = alpha;
  committed_vertex_count = committed_index_count = 0;
  draw_vertex_count = draw_index_count = 0;
  first_point_pending = 1;
  GrowBox(p);
  started = 1;
  uv_scale_pending = 1;
  RefreshUvScale(true);
  return true;
}

void TrackDecal::RefreshUvScale(bool first) {
  if (!uv_scale_pending || !material) return;
  uint32_t width = 0, height = 0;
  TextureDimensions(*material, width, height);
  const bool placeholder = width < 2 && height < 2;
  if (!first && placeholder) return;
  uv_scale_pending = placeholder ? 1 : 0;
  uv_scale = static_cast<float>(width) / (static_cast<float>(height) * size);
}

bool TrackDecal::AddPoint(const Vector3& point, const Vector3& normal, float alpha, bool local) {
  if (HasFlag(kDecalBuilt) || !started || !IsFinite(point) || !IsFinite(normal)) return false;
  Entity* entity = GetLiveOwner();
  if (entity == nullptr) {
    // What the strip lay on is gone: nothing can be added to it any more.
    flags |= kDecalBuilt;
    return false;
  }
  const TrackDecalParams& params = GetTrackDecalParams();
  Vector3 p = point, n = normal;
  if (!local) {
    const Matrix34 inverse = InverseWorld(*entity);
    p = TransformPoint(inverse, point);
    n = RotateVector(inverse.axes, normal);
  }
  n.Normalize();
  Vector3 d = p - last_point;
  const float distance_sq = LengthSq(d);
  if (!finalizing && distance_sq < params.min_point_distance_sq) return true;
  d.Normalize();

  if (first_point_pending) {
    // Checked before anything is clipped: a segment's work grows with its length.
    if (length + std::sqrt(distance_sq) > params.max_track_length) {
      flags |= kDecalBuilt;
      return false;
    }
    return AddFirstSegment(p, n, d, alpha);
  }

  const float s = LengthSq(last_point - p);
  bool reversed = false;
  if (!finalizing && s < params.join_distance_sq) {
    reversed = Dot(Normalized(p - segment_start), segment_direction) < 0.0f;
  }
  if (s >= kCommitDistanceSq || finalizing) return Commit(p, n, d, alpha, s, reversed);
  return AddShortMove(p, n, d, alpha, s, reversed);
}

void TrackDecal::RecordPoint(const Vector3& p, const Vector3& n, float alpha) {
  const Entity* entity = GetLiveOwner();
  if (history.Count() >= kTrackHistoryLimit || entity == nullptr) return;
  const Matrix34& world = entity->GetWorldTransform().matrix;
  history.Push({TransformPoint(world, p), Normalized(RotateVector(world.axes, n)), alpha});
}

bool TrackDecal::AddFirstSegment(const Vector3& p, const Vector3& n, const Vector3& d,
                                 float alpha) {
  segment_direction = d;
  start_plane_distance = Dot(d, last_point);
  const Vector3 side = Cross(d, last_normal) * (size * 0.5f);
  prev_left = last_point + side;
  prev_right = last_point - side;
  const Terrain* terrain = GetOwnerTerrain();
  if (terrain != nullptr) {
    const Vector3 corners[2] = {prev_left, prev_right};
    cell_rect = CellsOf(*terrain, corners);
  }
  committed_vertex_count = committed_index_count = 0;
  segment_start = p;
  if (!BuildSegment(p, n, d, alpha)) {
    // Left open, every later point would rebuild the same failing segment from the start.
    flags |= kDecalBuilt;
    return false;
  }
  first_point_pending = 0;
  if (AttachToOwner()) return true;
  flags |= kDecalBuilt;
  return false;
}

bool TrackDecal::AddShortMove(Vector3 p, Vector3 n, const Vector3& d, float alpha, float s,
                              bool reversed) {
  const TrackDecalParams& params = GetTrackDecalParams();
  if (IsZero(pending_point)) {
    pending_point = p;
    pending_normal = n;
  }
  bool straight = false;
  const float m = LengthSq(p - pending_point);
  if (m > kMinShortMoveSq) {
    const Vector3 u = Normalized(p - pending_point);
    // Both ends in the owner's space: the move against the way back to the last point.
    const Vector3 w = Normalized(last_point - p);
    const float c = Dot(u, w);
    if (c > params.reverse_cos && !reversed) {
      straight = s < std::max(0.25f, Dot(Normalized(p - segment_start), segment_direction));
    }
    if (c <= params.bend_cos || straight) {
      short_move_sum = 0.0f;
    } else {
      short_move_sum += m;
      p = pending_point;
      n = pending_normal;
      if (short_move_sum > params.max_short_move_sum) {
        flags |= kDecalBuilt;
        return false;
      }
    }
  }
  pending_point = p;
  pending_normal = n;
  if (straight) return Commit(p, n, d, alpha, s, reversed);
  if (!BuildSegment(p, n, d, alpha)) {
    flags |= kDecalBuilt;
    return false;
  }
  segment_start = p;
  RefreshUvScale(false);
  return true;
}

bool TrackDecal::Commit(const Vector3& p, const Vector3& n, Vector3 d, float alpha, float s,
                        bool reversed) {
  const TrackDecalParams& params = GetTrackDecalParams();
  const float step = std::sqrt(s);
  // Checked before anything is clipped: a segment's work grows with its length.
  if (length + step > params.max_track_length) {
    flags |= kDecalBuilt;
    return false;
  }
  const bool built = BuildSegment(p, n, d, alpha);
  length += step;
  if (committed_index_count > kMaxCommittedIndices || !built) flags |= kDecalBuilt;
  // Only points that add length are kept: a point jittering in place adds none.
  if (step > 0.0f) RecordPoint(p, n, alpha);
  RefreshUvScale(false);
  last_alpha = alpha;
  v_accum += (Dot(segment_direction, p) - start_plane_distance) * uv_scale;
  if (reversed && Dot(d, segment_direction) > 0.0f) d = d * -1.0f;
  segment_direction = d;
  start_plane_distance = Dot(d, p);
  last_normal = n;
  last_point = p;
  segment_start = p;
  committed_vertex_count = draw_vertex_count;
  committed_index_count = draw_index_count;
  const Vector3 side = Cross(d, n) * (size * 0.5f);
  prev_left = p + side;
  prev_right = p - side;
  const Terrain* terrain = GetOwnerTerrain();
  if (terrain != nullptr) {
    const Vector3 covered[3] = {p, prev_left, prev_right};
    cell_rect = CellsOf(*terrain, covered);
  }
  return !HasFlag(kDecalBuilt);
}

bool TrackDecal::AttachToOwner() {
  DecalWorldRecord* world = GetOwnerWorld();
  if (world == nullptr) return false;
  Entity* entity = GetLiveOwner();
  Terrain* terrain = world->terrain.get();
  if (terrain != nullptr && entity == terrain->GetEntity()) {
    AttachDecal(world->decals, this, terrain->DecalListSlot(), kTrackMaxDecals, kTrackMaxTriangles);
    return true;
  }
  CriticalSectionGuard guard(world->decals.GetLock());
  auto* component = dynamic_cast<DecalSurface*>(entity->GetVisualComponent());
  if (component != nullptr && component->GetDecalListCount() == 0) component->MakeDecalLists();
  if (component == nullptr || component->GetDecalListCount() == 0) {
    // Nothing to lie on: the track is not drawn, but the world keeps it so that the script
    // holding it can still remove it.
    world->decals.Register(this);
    return false;
  }
  AttachDecal(world->decals, this, component->GetDecalListSlot(0), kTrackMaxDecals,
              kTrackMaxTriangles);
  return true;
}

void TrackDecal::Finalize(bool with_cap, float cap_length) {
  if (draw_index_count == 0) {
    Discard();
    return;
  }
  Entity* entity = GetLiveOwner();
  if (with_cap && !HasFlag(kDecalBuilt) && entity != nullptr) {
    // A last point that fades the strip out to transparent.
    const Matrix34& world = entity->GetWorldTransform().matrix;
    finalizing = 1;
    AddPoint(GetLastPoint() + Normalized(RotateVector(world.axes, segment_direction)) * cap_length,
             Normalized(RotateVector(world.axes, last_normal)), 0.0f, false);
    finalizing = 0;
  }
  // Without its owner the track is known to no world (the owner's lists let go of it).
  DecalWorldRecord* world = GetOwnerWorld();
  if (world == nullptr) {
    flags |= kDecalBuilt;
    vertex_buffer.Clear();
    return;
  }
  {
    // The drawing reads both under the decal lock: a built track moves to the static pool.
    CriticalSectionGuard guard(world->decals.GetLock());
    flags |= kDecalBuilt;
    vertex_buffer.Clear();
  }
  DecalGrid& grid = world->decals.GetGrid();
  const Vector3 center = (box.min + box.max) * 0.5f;
  grid.GetCell(grid_cell, TransformPoint(entity->GetWorldTransform().matrix, center));
  grid.AddDecal(this);
}

Vector3 TrackDecal::GetLastPoint() const {
  const Entity* entity = GetLiveOwner();
  return entity != nullptr ? TransformPoint(entity->GetWorldTransform().matrix, last_point)
                           : last_point;
}

bool TrackDecal::CannotAddTo(const Entity* entity, const Material* with_material) const {
  // A deleted owner's address may already belong to a new entity: compare the live one.
  const Entity* live = GetLiveOwner();
  return HasFlag(kDecalBuilt) || live == nullptr || live != entity ||
         material.Get() != with_material;
}

Entity* TrackDecal::GetLiveOwner() const {
  WeakPtrBase* target = owner_ref_ ? owner_ref_->target : nullptr;
  if (target == nullptr) return nullptr;
  auto* entity = static_cast<Entity*>(ManagedInstance::FromWeakBase(target));
  return entity->IsDying() ? nullptr : entity;
}

DecalWorldRecord* TrackDecal::GetOwnerWorld() const {
  const Entity* entity = GetLiveOwner();
  return entity != nullptr ? GetDecalWorldRecord(entity->GetWorld()) : nullptr;
}

const Terrain* TrackDecal::GetOwnerTerrain() const {
  const DecalWorldRecord* world = GetOwnerWorld();
  return world != nullptr ? world->terrain.get() : nullptr;
}

void TrackDecal::GrowBox(const Vector3& q) {
  box.min = {std::min(box.min.x, q.x), std::min(box.min.y, q.y), std::min(box.min.z, q.z)};
  box.max = {std::max(box.max.x, q.x), std::max(box.max.y, q.y), std::max(box.max.z, q.z)};
}

TrackCellRect TrackDecal::CellsOf(const Terrain& terrain, std::span<const Vector3> points) {
  TrackCellRect rect{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
  const float inverse = terrain.InvCellSize();
  for (const Vector3& q : points) {
    const int32_t x = CellCoordinate(q.x * inverse);
    const int32_t z = CellCoordinate(q.z * inverse);
    rect.min_x = std::min(rect.min_x, x);
    rect.max_x = std::max(rect.max_x, x);
    rect.min_z = std::min(rect.min_z, z);
    rect.max_z = std::max(rect.max_z, z);
  }
  return rect;
}

}  // namespace tsr
