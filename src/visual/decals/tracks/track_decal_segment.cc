// TrackDecal::BuildSegment: the open segment of a track, from the last committed end edge to a
// new point, clipped onto the terrain's triangles or laid as a lifted quad on other owners.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>

#include "entity_runtime/entities/entity.h"
#include "platform/numbers/saturating_cast.h"
#include "system/threads/critical_section.h"
#include "visual/decals/decal_world_record.h"
#include "visual/decals/geometry/decal_clipper.h"
#include "visual/decals/geometry/decal_projector.h"
#include "visual/decals/tracks/terrain.h"
#include "visual/decals/tracks/track_decal.h"
#include "visual/model/triangle_texture.h"

namespace tsr {
namespace {

// Off a surface that is not the terrain the quad floats this far along the normal.
constexpr float kTrackLift = 0.05f;
// Edge crossings are tested only on edges this far from parallel.
constexpr float kTwistMinDeterminant = 0.00001f;
// Indices are 16-bit: a strip never names a vertex past this.
constexpr uint32_t kMaxTrackVertices = 65536;

// Whether a → b and c → d cross in the x-z plane at parameters within [0, 1] on both.
bool EdgesCrossXZ(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
  const float rx = b.x - a.x, rz = b.z - a.z;
  const float sx = d.x - c.x, sz = d.z - c.z;
  const float det = rx * sz - rz * sx;
  if (std::fabs(det) < kTwistMinDeterminant) return false;
  const float qx = c.x - a.x, qz = c.z - a.z;
  const float t = (qx * sz - qz * sx) / det;
  const float u = (qx * rz - qz * rx) / det;
  return t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f;
}

// The plane containing the edge from → to and the direction `up`, turned so that `inside`
// lies on its inner side.
Plane SidePlane(const Vector3& from, const Vector3& to, const Vector3& up, const Vector3& inside) {
  Vector3 normal = Cross(to - from, up);
  normal.Normalize();
  Plane plane{normal, Dot(normal, from)};
  if (Dot(plane.normal, inside) - plane.distance < 0.0f) {
    plane.normal = plane.normal * -1.0f;
    plane.distance = -plane.distance;
  }
  return plane;
}

// A triangle's normal and the directions its texture coordinates run along.
struct TriangleFrame {
  Vector3 normal;
  Vector3 bitangent;
  Vector3 tangent;
};

TriangleFrame TriangleFrameOf(const StaticDecalVertex& v0, const StaticDecalVertex& v1,
                              const StaticDecalVertex& v2) {
  Vector3 gradients[2];
  TriangleTextureGradients(v0.position, v1.position, v2.position, {v0.u, v0.v}, {v1.u, v1.v},
                           {v2.u, v2.v}, gradients);
  Vector3 normal = Cross(v1.position - v0.position, v2.position - v0.position);
  normal.Normalize();
  return {normal, gradients[1], gradients[0]};
}

// Normalises with the bit-trick estimate of 1/sqrt refined by one Newton step, which leaves a
// zero sum zero.
void NormalizeEstimated(Vector3& v) {
  const float length_sq = LengthSq(v);
  uint32_t bits = 0;
  std::memcpy(&bits, &length_sq, sizeof(bits));
  bits = 0x5f3759dfu - (bits >> 1);
  float inv = 0.0f;
  std::memcpy(&inv, &bits, sizeof(inv));
  inv = inv * (1.5f - 0.5f * length_sq * inv * inv);
  v = v * inv;
}

}  // namespace

TrackCellRect TrackDecal::CellsInRange(const Terrain& terrain, std::span<const Vector3> points) {
  TrackCellRect rect = CellsOf(terrain, points);
  const TerrainCellRange range = terrain.GetCellRange();
  rect.min_x = std::max(rect.min_x, range.min_x);
  rect.max_x = std::min(rect.max_x, range.max_x - 1);
  rect.min_z = std::max(rect.min_z, range.min_z);
  rect.max_z = std::min(rect.max_z, range.max_z - 1);
  if (range.IsEmpty() || rect.max_x < rect.min_x || rect.max_z < rect.min_z) return {};
  return rect;
}

bool TrackDecal::BuildSegment(const Vector3& p, const Vector3& n, const Vector3& d, float alpha) {
  const float half_width = size * 0.5f;
  const Vector3 side = Cross(d, n) * half_width;
  const Vector3 new_left = p + side;
  const Vector3 new_right = p - side;

  // A turn so sharp that the quad would fold over itself builds nothing; the track goes on.
  if (EdgesCrossXZ(new_left, new_right, prev_left, prev_right) ||
      EdgesCrossXZ(prev_left, new_left, prev_right, new_right)) {
    return true;
  }

  DecalProjector projector{};
  projector.planes[0] = {segment_direction, start_plane_distance};
  projector.planes[1] = {d * -1.0f, -Dot(d, p)};
  projector.planes[2] = SidePlane(prev_left, new_left, last_normal, last_point);
  projector.planes[3] = SidePlane(prev_right, new_right, last_normal, last_point);
  projector.plane_count = 4;

  DecalBuilder builder;
  const Terrain* terrain = GetOwnerTerrain();
  if (terrain != nullptr && owner == terrain->GetEntity()) {
    const Vector3 corners[4] = {prev_left, prev_right, new_left, new_right};
    const TrackCellRect cells = CellsInRange(*terrain, corners);
    const int64_t columns = int64_t{cells.max_x} - cells.min_x + 1;
    const int64_t rows = int64_t{cells.max_z} - cells.min_z + 1;
    // The work grows with the cells (a width or a length far beyond a real track's): past the
    // limit the segment fails instead.
    if (columns > 0 && rows > int64_t{kTrackSegmentCellLimit} / columns) return false;
    cell_rect = cells;
    for (int32_t z = cell_rect.min_z; z <= cell_rect.max_z; ++z) {
      for (int32_t x = cell_rect.min_x; x <= cell_rect.max_x; ++x) {
        const auto c = static_cast<uint32_t>(x);
        const auto r = static_cast<uint32_t>(z);
        const Vector3 first[3] = {terrain->SamplePosition(c + 1, r), terrain->SamplePosition(c, r),
                                  terrain->SamplePosition(c, r + 1)};
        const Vector3 second[3] = {terrain->SamplePosition(c + 1, r),
                                   terrain->SamplePosition(c, r + 1),
                                   terrain->SamplePosition(c + 1, r + 1)};
        ClipAndAddPolygon(builder, projector, first, true);
        ClipAndAddPolygon(builder, projector, second, true);
      }
    }
  } else {
    const Vector3 lifted_new_left = new_left + n * kTrackLift;
    const Vector3 lifted_new_right = new_right + n * kTrackLift;
    const Vector3 lifted_prev_left = prev_left + last_normal * kTrackLift;
    const Vector3 lifted_prev_right = prev_right + last_normal * kTrackLift;
    const Vector3 first[3] = {lifted_new_left, lifted_prev_left, lifted_prev_right};
    const Vector3 second[3] = {lifted_new_left, lifted_prev_right, lifted_new_right};
    ClipAndAddPolygon(builder, projector, first, false);
    ClipAndAddPolygon(builder, projector, second, false);
  }

  if (builder.indices.empty() || builder.overflowed) return false;
  if (committed_vertex_count + builder.positions.size() > kMaxTrackVertices) return false;
  // The drawing reads the arrays under the world's decal lock; growing them moves them.
  DecalWorldRecord* world = GetOwnerWorld();
  if (world == nullptr) {
    WriteSegment(builder, p, d, alpha);
    return true;
  }
  CriticalSectionGuard guard(world->decals.GetLock());
  WriteSegment(builder, p, d, alpha);
  return true;
}

void TrackDecal::WriteSegment(const DecalBuilder& builder, const Vector3& p, const Vector3& d,
                              float alpha) {
  Vector3 across = Cross(d, last_normal);
  across.Normalize();
  const float v_new = v_accum + (Dot(segment_direction, p) - start_plane_distance) * uv_scale;
  if (v_new != 0.0f) uv_world_scale = length / v_new;

  const float across_origin = Dot(across, last_point);
  const float direction_cosine = Dot(segment_direction, d);
  const auto built = static_cast<uint32_t>(builder.positions.size());
  for (uint32_t k = 0; k < built; ++k) {
    const Vector3& q = builder.positions[k];
    const uint32_t slot = committed_vertex_count + k;
    StaticDecalVertex& vertex = slot < vertices.Count() ? vertices[slot] : *vertices.PushZeroed();
    TrackVertexExtra& extra = slot < extras.Count() ? extras[slot] : extras.Push({});
    GrowBox(q);
    vertex.position = q;
    vertex.u = (Dot(across, q) - across_origin) / size + 0.5f;
    // How far along the segment q lies: from the start plane (measured along d) to the end
    // plane.
    const float to_start = Dot(segment_direction, q) - start_plane_distance;
    const float s_k =
        std::fabs(std::fabs(direction_cosine) > 1e-6f ? to_start / direction_cosine : to_start);
    const float e_k = Dot(d, p) - Dot(d, q);
    const float f = s_k + e_k != 0.0f ? s_k / (s_k + e_k) : 0.0f;
    vertex.v = v_accum + (v_new - v_accum) * f;
    extra = TrackVertexExtra{};
    // Alphas come from scripts: NaN passes the clamp and rounds to 0.
    extra.alpha = SaturatingRound<uint8_t>(
        255.0f * std::clamp(last_alpha + (alpha - last_alpha) * f, 0.0f, 1.0f));
  }
  draw_vertex_count = committed_vertex_count + built;

  const auto index_count = static_cast<uint32_t>(builder.indices.size());
  for (uint32_t i = 0; i + 2 < index_count; i += 3) {
    const uint32_t a = committed_vertex_count + builder.indices[i];
    const uint32_t b = committed_vertex_count + builder.indices[i + 1];
    const uint32_t c = committed_vertex_count + builder.indices[i + 2];
    const TriangleFrame frame = TriangleFrameOf(vertices[a], vertices[b], vertices[c]);
    for (const uint32_t v : {a, b, c}) {
      extras[v].normal = extras[v].normal + frame.normal;
      extras[v].bitangent = extras[v].bitangent + frame.bitangent;
      extras[v].tangent = extras[v].tangent + frame.tangent;
    }
  }
  for (uint32_t v = committed_vertex_count; v < draw_vertex_count; ++v) {
    NormalizeEstimated(extras[v].normal);
    NormalizeEstimated(extras[v].bitangent);
    NormalizeEstimated(extras[v].tangent);
  }

  for (uint32_t i = 0; i < index_count; ++i) {
    const uint32_t slot = committed_index_count + i;
    const auto value = static_cast<uint16_t>(committed_vertex_count + builder.indices[i]);
    if (slot < indices.Count()) {
      indices[slot] = value;
    } else {
      indices.Push(value);
    }
  }
  draw_index_count = committed_index_count + index_count;
  triangle_count = draw_index_count / 3;
  vertex_buffer.Clear();
  index_buffer.Clear();
}

}  // namespace tsr
