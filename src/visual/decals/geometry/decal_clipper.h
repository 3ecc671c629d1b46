#pragma once
// Cutting a decal's triangles out of a surface. Static decals and tracks clip each triangle by
// the projector's planes and weld the pieces into a small indexed mesh (DecalBuilder); dynamic
// decals keep the whole triangles that touch the volume, over the mesh's own vertices.
//
//   DecalBuilder builder;
//   for (each triangle t inside the box) ClipAndAddPolygon(builder, projector, t, clip);
//   if (StaticDecal* decal = BuildStaticDecal(builder, projector)) ...

#include <cstdint>
#include <span>
#include <vector>

#include "system/math/math_types.h"
#include "visual/decals/geometry/decal_projector.h"
#include "visual/decals/geometry/position_weld.h"

namespace tsr {

struct MeshPosition;

// Vertices of the clipper's work buffers: a triangle clipped by kMaxDecalPlanes planes has at
// most 11.
inline constexpr uint32_t kClipBufferSize = 16;
// The largest polygon ClipAndAddPolygon takes: each plane may add a vertex.
inline constexpr uint32_t kMaxClipPolygon = kClipBufferSize - kMaxDecalPlanes;
// ClipPolygonToPlane's answer when every vertex is inside (the output is not written).
inline constexpr int kPolygonUnclipped = -1;
// Positions a static decal may have: its indices are 16-bit, and 0xFFFF is left unused.
inline constexpr uint32_t kMaxDecalPositions = 65535;

// The welded mesh of one decal on one geometry, as it is built.
struct DecalBuilder {
  std::vector<uint16_t> indices;
  std::vector<Vector3> positions;
  PositionWeld weld;
  // A polygon needed more positions than 16-bit indices reach: the builder makes no decal.
  bool overflowed = false;

  void Clear();
};

// One step of Sutherland-Hodgman: the part of the polygon `input` inside `plane` (normal . p -
// distance >= 0) into `output`. Answers 0 when no vertex is inside, kPolygonUnclipped when all
// are, else the number of vertices written (at most 31, and at most output.size()). An input of
// more than 32 vertices is refused with 0.
int ClipPolygonToPlane(std::span<const Vector3> input, std::span<Vector3> output,
                       const Plane& plane);

// With `clip`, cuts `polygon` by each of the projector's planes; then welds its vertices into the
// builder and appends its fan of triangles. A polygon wholly outside a plane adds nothing. False
// only for what is refused: a projector with more than kMaxDecalPlanes planes or a polygon of
// more than kMaxClipPolygon vertices.
bool ClipAndAddPolygon(DecalBuilder& builder, const DecalProjector& projector,
                       std::span<const Vector3> polygon, bool clip);

// For dynamic decals: appends the triangle's three mesh vertex indices unless (with `clip`) one
// of the projector's planes has all three vertices outside it. False when it is not appended,
// also for an index past `positions` or a projector with too many planes.
bool AddTriangleIfInside(std::vector<uint16_t>& indices, const DecalProjector& projector,
                         std::span<const MeshPosition> positions, const uint16_t (&triangle)[3],
                         bool clip);

}  // namespace tsr
