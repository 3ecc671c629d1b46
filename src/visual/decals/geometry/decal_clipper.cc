/*
 * Cuts polygons by a projector's planes and gathers the pieces, or keeps whole triangles that may
 * touch the volume. ClipAndAddPolygon passes a polygon through the planes one after another, then
 * welds what remains into the builder as a triangle fan. AddTriangleIfInside only tests the
 * corners and copies the mesh indices. A builder gathers polygons over many calls and has to be
 * cleared before it serves another decal.
 */
#include "visual/decals/geometry/decal_clipper.h"

#include <algorithm>

#include "visual/model/mesh_position.h"

namespace tsr {
namespace {

constexpr uint32_t kMaxClipOutput = 31;
constexpr size_t kMaxClipInput = 32;

inline float SignedDistance(const Plane& plane, const Vector3& p) {
  return Dot(plane.normal, p) - plane.distance;
}

// The plane bits of the planes `p` lies outside of.
uint32_t PlaneOutcode(const DecalProjector& projector, const Vector3& p) {
  uint32_t code = 0;
  for (uint32_t i = 0; i < projector.plane_count; ++i) {
    if (SignedDistance(projector.planes[i], p) < 0.0f) code |= 1u << i;
  }
  return code;
}

}  // namespace

void DecalBuilder::Clear() {
  indices.clear();
  positions.clear();
  weld.Clear();
  overflowed = false;
}

int ClipPolygonToPlane(std::span<const Vector3> input, std::span<Vector3> output,
                       const Plane& plane) {
  const size_t count = input.size();
  float distances[kMaxClipInput];
  if (count > kMaxClipInput) return 0;
  size_t inside = 0;
  for (size_t i = 0; i < count; ++i) {
    distances[i] = SignedDistance(plane, input[i]);
    if (distances[i] >= 0.0f) ++inside;
  }
  // Tested before the all-inside case, so that an empty polygon answers 0 and not
  // kPolygonUnclipped.
  if (inside == 0) return 0;
  if (inside == count) return kPolygonUnclipped;

  const size_t limit = std::min<size_t>(kMaxClipOutput, output.size());
  size_t written = 0;
  for (size_t i = 0; i < count && written < limit; ++i) {
    const size_t next = i + 1 == count ? 0 : i + 1;
    const float d0 = distances[i];
    const float d1 = distances[next];
    if (d0 >= 0.0f) output[written++] = input[i];
    if ((d0 >= 0.0f) != (d1 >= 0.0f) && written < limit) {
      // The distances lie on opposite sides of the test, so the divisor is not zero. With d0 = 1
      // and d1 = -3, t is 0.25, a quarter of the way along the edge.
      const float t = d0 / (d0 - d1);
      output[written++] = input[i] + (input[next] - input[i]) * t;
    }
  }
  return static_cast<int>(written);
}

bool ClipAndAddPolygon(DecalBuilder& builder, const DecalProjector& projector,
                       std::span<const Vector3> polygon, bool clip) {
  if (!HasValidPlaneCount(projector) || polygon.size() > kMaxClipPolygon) return false;
  Vector3 buffers[2][kClipBufferSize];
  std::span<const Vector3> current = polygon;
  if (clip) {
    int target = 0;
    for (uint32_t i = 0; i < projector.plane_count; ++i) {
      const int answer = ClipPolygonToPlane(current, buffers[target], projector.planes[i]);
      if (answer == 0) return true;
      if (answer == kPolygonUnclipped) continue;
      current = std::span<const Vector3>(buffers[target], static_cast<size_t>(answer));
      // Switches only after a write, so the next cut does not write into the buffer it reads.
      target ^= 1;
    }
  }
  if (builder.overflowed) return true;

  uint16_t indices[kClipBufferSize];
  for (size_t k = 0; k < current.size(); ++k) {
    bool added = false;
    const uint32_t index = builder.weld.FindOrAdd(current[k], added);
    // The polygon gets no triangles, since they are appended only after this loop, and the flag
    // keeps later polygons out until Clear.
    if (index >= kMaxDecalPositions) {
      builder.overflowed = true;
      return true;
    }
    if (added) builder.positions.push_back(current[k]);
    indices[k] = static_cast<uint16_t>(index);
  }
  // A quad gives (0, 1, 2) and (0, 2, 3); fewer than three vertices give no triangle.
  for (size_t k = 1; k + 1 < current.size(); ++k) {
    builder.indices.insert(builder.indices.end(), {indices[0], indices[k], indices[k + 1]});
  }
  return true;
}

bool AddTriangleIfInside(std::vector<uint16_t>& indices, const DecalProjector& projector,
                         std::span<const MeshPosition> positions, const uint16_t (&triangle)[3],
                         bool clip) {
  if (!HasValidPlaneCount(projector)) return false;
  uint32_t common = ~0u;
  for (const uint16_t vertex : triangle) {
    if (vertex >= positions.size()) return false;
    const MeshPosition& p = positions[vertex];
    if (clip) common &= PlaneOutcode(projector, {p.x, p.y, p.z});
  }
  // Corner codes 001, 011 and 101 share a bit, so one plane has the whole triangle outside. Codes
  // 001, 010 and 100 share none, and the triangle is kept though no corner is inside. Without
  // clip, common still has all its bits set.
  if (clip && common != 0) return false;
  indices.insert(indices.end(), std::begin(triangle), std::end(triangle));
  return true;
}

}  // namespace tsr
