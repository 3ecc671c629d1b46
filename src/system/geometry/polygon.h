#pragma once
// Point-in-polygon tests and triangulation of simple polygons by ear clipping.
// A polygon's last point connects back to its first.

#include <cstdint>
#include <vector>

#include "system/math/math_types.h"

namespace tsr {

// Three indices into the polygon's points per triangle. The caller provides
// room for 3 * (point count - 2) indices.
struct TriangleIndexList {
  uint32_t* indices;
  uint64_t count;
};

struct Polygon2D {
  const Vector2* points;
  uint64_t count;

  // Even-odd rule; a point on an edge or a vertex is inside.
  static bool ContainsPoint(const Polygon2D& polygon, const Vector2& point);
};

struct Polygon3D {
  const Vector3* points;
  uint64_t count;
};

struct PolygonXZ {
  // The test of Polygon2D on the x and z coordinates.
  static bool ContainsPoint(const Polygon3D& polygon, const Vector3& point);
};

class PolygonTriangulator {
 public:
  // Projects a planar polygon onto its own plane and keeps the indices of its
  // points that differ from their predecessor (the outline).
  void BuildOutline(const Polygon3D& polygon);
  // Clips ears off the outline built before. False, with a fan over the
  // outline that is left, when no ear remains (a degenerate or
  // self-intersecting outline).
  bool Triangulate(TriangleIndexList& out);
  // The same over 2D points, every one of them part of the outline.
  bool Triangulate(const Polygon2D& polygon, TriangleIndexList& out);

 private:
  std::vector<Vector2> points_;
  std::vector<uint32_t> outline_;
};

// Splits a planar 3D polygon into triangles. False for fewer than three
// points and for outlines without an ear.
bool TriangulatePolygon(const Polygon3D& polygon, TriangleIndexList& out);

}  // namespace tsr
