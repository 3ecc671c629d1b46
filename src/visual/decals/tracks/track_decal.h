#pragma once
// TrackDecal: a strip that grows point by point (a tyre track) in the local space of the entity
// it lies on, usually the terrain. Its vertices are StaticDecalVertex records of which the strip
// builder writes position, u and v; the per-vertex frame and alpha live in `extras`. A finished
// track is kept in the world's DecalGrid until a script removes it.

#include <cstdint>
#include <span>

#include "script/instances/weak_ptr.h"
#include "system/containers/generic_array.h"
#include "system/core/ref_count.h"
#include "system/math/math_types.h"
#include "visual/decals/decal.h"
#include "visual/decals/decal_grid.h"

namespace tsr {

class Entity;
class Material;
class Terrain;
class DecalWorldRecord;
struct DecalBuilder;

// Room a new track is made with: vertices, indices and extras each.
inline constexpr uint32_t kTrackDecalStartCapacity = 200;
// Points a track's history keeps at most.
inline constexpr uint32_t kTrackHistoryLimit = 1024;
// Terrain cells one segment may be clipped against at most (its bounding rectangle of cells).
inline constexpr uint32_t kTrackSegmentCellLimit = 65536;

// Per-vertex values of a track that do not fit the shared vertex record.
struct TrackVertexExtra {
  // The triangle frame summed over the vertex's triangles, then normalised.
  Vector3 normal;
  Vector3 bitangent;
  Vector3 tangent;
  uint8_t alpha;
};

// A point the track received, in world space.
struct TrackPoint {
  Vector3 position;
  Vector3 normal;
  float alpha;
};

// Terrain cells covered by the open segment; (0, -1, 0, -1) when none.
struct TrackCellRect {
  int32_t min_x = 0;
  int32_t max_x = -1;
  int32_t min_z = 0;
  int32_t max_z = -1;
};

class TrackDecal : public StaticDecal {
 public:
  TrackDecal() : StaticDecal(DecalKind::kTrack) {}

  // Also clears the track state: vertex, index, extra and history counts, started, v_accum,
  // length, the committed and draw counts, last_alpha, short_move_sum, the pending point and
  // normal, finalizing and grid_cell.
  void Reset(RefPtr<Material> new_material, Entity* new_owner, uint32_t new_flags) override;

  // A track draws what its builder has made so far, the open segment included.
  uint32_t GetIndexCount() const override { return draw_index_count; }
  uint32_t GetVertexCount() const override { return draw_vertex_count; }
  bool Cull(const RenderView& view, const Vector3& camera, float max_distance,
            const Matrix34& transform, float& out_radius, float& out_distance) const override;
  uint8_t* WriteVertices(uint8_t* out) const override;

  // Positions and directions are in the owner's local space unless said otherwise.
  // 1 after Start.
  uint32_t started = 0;
  // Bounds of all points and vertices.
  Aabb box{};
  // Surface normal at the last committed point.
  Vector3 last_normal{0.0f, 0.0f, 0.0f};
  // Alpha given with the last committed point.
  float last_alpha = 0.0f;
  Vector3 last_point{0.0f, 0.0f, 0.0f};
  // Where the open segment ends while it is rebuilt.
  Vector3 segment_start{0.0f, 0.0f, 0.0f};
  // Unit direction of the last committed segment.
  Vector3 segment_direction{0.0f, 0.0f, 0.0f};
  // The two corners of the last committed end edge.
  Vector3 prev_left{0.0f, 0.0f, 0.0f};
  Vector3 prev_right{0.0f, 0.0f, 0.0f};
  // The first point of a run of short moves (zero when none).
  Vector3 pending_point{0.0f, 0.0f, 0.0f};
  Vector3 pending_normal{0.0f, 0.0f, 0.0f};
  // Texture units per unit of length along the track.
  float uv_scale = 0.0f;
  // segment_direction · last_point.
  float start_plane_distance = 0.0f;
  // Texture coordinate v at last_point.
  float v_accum = 0.0f;
  // Summed length of committed segments.
  float length = 0.0f;
  // Summed squared lengths of merged short moves.
  float short_move_sum = 0.0f;
  // The width passed at creation.
  float world_width = 0.0f;
  // Counts before the open segment.
  uint32_t committed_vertex_count = 0;
  uint32_t committed_index_count = 0;
  // Counts to draw.
  uint32_t draw_vertex_count = 0;
  uint32_t draw_index_count = 0;
  uint8_t first_point_pending = 0;
  // Set while the closing point is added.
  uint8_t finalizing = 0;
  // Set while the material's texture is not yet known (a placeholder texture).
  uint8_t uv_scale_pending = 0;
  TrackCellRect cell_rect;
  // One per vertex.
  GenericArray<TrackVertexExtra> extras;
  // The start and each point that committed length, up to kTrackHistoryLimit of them.
  GenericArray<TrackPoint> history;
  // Cell of the finished track in the world's DecalGrid.
  DecalCell grid_cell;

  // --- Growing the strip -----------------------------------------------------------------------
  // A track on `entity` (usually the terrain) starting at world `point` with surface `normal`,
  // `width` wide in world units; null without a decal pool, without a terrain in the entity's
  // world, when a continuation point fails, or for a width that is not a positive number or a
  // point or normal that is not finite. With `previous` (a finished track with geometry)
  // the new one continues it from just behind its end, its texture running on.
  static TrackDecal* Create(Entity* entity, const Vector3& point, const Vector3& normal,
                            float width, float lifetime, RefPtr<Material> material,
                            const TrackDecal* previous, float alpha);
  // Begins the strip at local `p`; false (and the track stopped) without a terrain.
  bool Start(const Vector3& p, const Vector3& n, float alpha);
  // Feeds the next point, in the owner's local space with `local`, else in world space. A point
  // too close to the last is ignored (true); short moves rebuild the open segment, longer ones
  // commit it. False when the track has stopped: a segment that would take it past the length
  // limit (checked before anything is clipped), too many indices, a segment that could not be
  // built (the first one included) or spans more than kTrackSegmentCellLimit cells, too many
  // merged short moves, an owner that has been deleted, or already finished. A point or normal
  // that is not finite is refused (false) and changes nothing.
  bool AddPoint(const Vector3& point, const Vector3& normal, float alpha, bool local);
  // Closes the track: a track with no geometry goes back to the pool (the handle is then dead);
  // `with_cap` first adds a point `cap_length` ahead that fades out. The finished track is
  // handed to the world's grid (unless its owner has been deleted).
  void Finalize(bool with_cap, float cap_length);
  // The last committed point in world space; in the owner's space once the owner is deleted.
  Vector3 GetLastPoint() const;
  // True when no more points may go on this track for `entity` and `with_material`.
  bool CannotAddTo(const Entity* entity, const Material* with_material) const;
  bool IsTrackFinalized() const { return HasFlag(kDecalBuilt); }
  // The entity the track lies on, or null once it has been deleted: the track holds it weakly
  // (`owner` is not counted and may dangle).
  Entity* GetLiveOwner() const;

 private:
  bool StartNew(const Vector3& point, const Vector3& normal, float alpha);
  bool StartAfter(const TrackDecal& previous, const Vector3& point, const Vector3& normal,
                  float alpha);
  // Frees a track that is no longer wanted: through the world when it is attached.
  void Discard();
  // Appends a committed point (owner's space) to the history in world space, while it has room.
  void RecordPoint(const Vector3& p, const Vector3& n, float alpha);
  bool AddFirstSegment(const Vector3& p, const Vector3& n, const Vector3& d, float alpha);
  bool AddShortMove(Vector3 p, Vector3 n, const Vector3& d, float alpha, float s, bool reversed);
  bool Commit(const Vector3& p, const Vector3& n, Vector3 d, float alpha, float s, bool reversed);
  // Attaches the track to the decal list of what it lies on; false (the track registered but
  // not drawn) when the owner has no such list.
  bool AttachToOwner();
  // Takes the texture's aspect into uv_scale; after the first time only once the material has a
  // real texture.
  void RefreshUvScale(bool first);
  // The open segment from the last end edge to `p` (track_decal_segment.cc): false when it has
  // no triangles or would pass the 16-bit indices.
  bool BuildSegment(const Vector3& p, const Vector3& n, const Vector3& d, float alpha);
  void WriteSegment(const DecalBuilder& builder, const Vector3& p, const Vector3& d, float alpha);
  DecalWorldRecord* GetOwnerWorld() const;
  const Terrain* GetOwnerTerrain() const;
  void GrowBox(const Vector3& q);
  // The cells holding `points`; CellsInRange limits them to the terrain's cell range.
  static TrackCellRect CellsOf(const Terrain& terrain, std::span<const Vector3> points);
  static TrackCellRect CellsInRange(const Terrain& terrain, std::span<const Vector3> points);

  // Weak: reads null once the owner has been destroyed.
  RefPtr<WeakPtrTracker> owner_ref_;
};

}  // namespace tsr
