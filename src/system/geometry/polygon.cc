/*
 * Decides whether a point lies in a polygon and cuts polygons into triangles. The point tests
 * share one crossing count that reads its two coordinates through small accessors. Triangulation
 * runs in two steps: BuildOutline flattens a 3D polygon into 2D points and a list of indices
 * without repeats, then EarClipper works on a copy of that list. The triangles refer to the
 * polygon's own numbering, because points are never removed, only their indices.
 */
#include "system/geometry/polygon.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace tsr {
namespace {

float Cross2(const Vector2& u, const Vector2& v) {
  return u.x * v.y - u.y * v.x;
}
Vector2 Sub2(const Vector2& a, const Vector2& b) {
  return {a.x - b.x, a.y - b.y};
}
float LengthSq2(const Vector2& v) {
  return v.x * v.x + v.y * v.y;
}
bool Equal2(const Vector2& a, const Vector2& b) {
  return a.x == b.x && a.y == b.y;
}

// One edge's part of the crossing count; -1 when the point lies on the edge.
int EdgeCrossing(float px, float py, float x0, float y0, float x1, float y1) {
  if (px > x0 && px > x1) return 0;
  if (py < std::fmin(y0, y1) || py > std::fmax(y0, y1)) return 0;
  // Counts the ends strictly above the point, which after the range test is 0 or 1. An end level
  // with the point counts as below, so a vertex shared by two edges is not counted once too often.
  const int crossing = (y0 > py ? 1 : 0) + (y1 > py ? 1 : 0);
  if (px < x0 && px < x1) return crossing;
  // The side of the edge the point is on, made independent of the edge's direction by the next
  // line. For the edge (4,0)-(6,4) and the point (4.5,2) it is 0.5 * 4 - 2 * 2 = -2: the edge lies
  // to the right, so it counts.
  float cross = (px - x0) * (y1 - y0) - (py - y0) * (x1 - x0);
  if (y0 > y1) cross = -cross;
  if (cross == 0.0f) return -1;
  return cross < 0.0f ? crossing : 0;
}

template <typename Point, typename GetX, typename GetY>
bool ContainsPointOn(const Point* points, uint64_t count, float px, float py, GetX get_x,
                     GetY get_y) {
  if (count == 0) return false;
  int total = 0;
  // Starting from the last point brings in the edge that closes the polygon.
  const Point* previous = &points[count - 1];
  for (uint64_t i = 0; i < count; previous = &points[i++]) {
    const int crossing = EdgeCrossing(px, py, get_x(*previous), get_y(*previous), get_x(points[i]),
                                      get_y(points[i]));
    if (crossing < 0) return true;
    total += crossing;
  }
  return (total & 1) != 0;
}

Vector3 MultiplyRow(const Vector3& v, const Matrix33& m) {
  return m.right * v.x + m.up * v.y + m.forward * v.z;
}

// The corner (among all points but the last) whose edges are closest to a
// right angle: it gives the best-conditioned plane axes. A corner at a
// repeated point has a zero edge, whose dot product of 0 says nothing about
// the angle; it would give no plane at all, so it is passed over.
uint64_t ChooseCorner(const Vector3* points, uint64_t n) {
  uint64_t best = 0;
  float best_dot = INFINITY;
  // Written as i + 1 < n because n - 1 would wrap for n = 0. If no corner qualifies, corner 0 is
  // returned.
  for (uint64_t i = 0; i + 1 < n; ++i) {
    const Vector3 to_prev = points[i == 0 ? n - 1 : i - 1] - points[i];
    const Vector3 to_next = points[i + 1] - points[i];
    if (LengthSq(to_prev) == 0.0f || LengthSq(to_next) == 0.0f) continue;
    const float dot = std::fabs(Dot(to_prev, to_next));
    if (dot < best_dot) {
      best_dot = dot;
      best = i;
    }
  }
  return best;
}

// Cuts one corner at a time off its own copy of the index list until a triangle is left. It keeps
// references to the points and the output, so both must outlive it, and it needs at least three
// indices to start with.
class EarClipper {
 public:
  EarClipper(const std::vector<Vector2>& points, std::vector<uint32_t> remaining,
             TriangleIndexList& out)
      : points_(points), remaining_(std::move(remaining)), out_(out) {
    out_.count = 0;
    positive_ = Orientation() >= 0.0f;
  }

  bool Run() {
    while (remaining_.size() > 3) {
      const size_t ear = FindShortestEar();
      if (ear == kNoEar) {
        WriteFan();
        return false;
      }
      const size_t n = remaining_.size();
      // Written before the erase, which would shift the neighbours. Each round drops one index, so
      // n points give n - 2 triangles: five points make three triangles, or 9 indices.
      Append(remaining_[(ear + n - 1) % n], remaining_[ear], remaining_[(ear + 1) % n]);
      remaining_.erase(remaining_.begin() + static_cast<std::ptrdiff_t>(ear));
    }
    Append(remaining_[0], remaining_[1], remaining_[2]);
    return true;
  }

 private:
  static constexpr size_t kNoEar = static_cast<size_t>(-1);

  // Shoelace sum over every point, also those left out of the outline.
  float Orientation() const {
    // Twice the signed area; the unit square (0,0), (1,0), (1,1), (0,1) gives 2. A point repeated
    // right after itself adds a zero term, so the repeats missing from the outline do not change
    // the sign.
    float g = 0.0f;
    for (size_t i = 0; i < points_.size(); ++i) {
      g += Cross2(points_[i], points_[(i + 1) % points_.size()]);
    }
    return g;
  }

  bool IsConvex(const Vector2& a, const Vector2& b, const Vector2& c) const {
    // A straight corner has a turn of 0 and counts as convex only for positive winding.
    const float turn = Cross2(Sub2(b, a), Sub2(c, a));
    return positive_ ? turn >= 0.0f : turn < 0.0f;
  }

  bool Inside(const Vector2& a, const Vector2& b, const Vector2& c, const Vector2& p) const {
    const float c1 = Cross2(Sub2(a, b), Sub2(p, b));
    const float c2 = Cross2(Sub2(c, a), Sub2(p, a));
    const float c3 = Cross2(Sub2(b, c), Sub2(p, c));
    // For positive winding a point inside is on the negative side of all three reversed edges.
    // Points on the border do not block the ear here, while for negative winding they do.
    if (positive_) return c1 < 0.0f && c2 < 0.0f && c3 < 0.0f;
    return c1 >= 0.0f && c2 >= 0.0f && c3 >= 0.0f;
  }

  bool IsEar(size_t i) const {
    const size_t n = remaining_.size();
    const size_t ia = (i + n - 1) % n;
    const size_t ic = (i + 1) % n;
    const Vector2& a = points_[remaining_[ia]];
    const Vector2& b = points_[remaining_[i]];
    const Vector2& c = points_[remaining_[ic]];
    if (!IsConvex(a, b, c)) return false;
    for (size_t j = 0; j < n; ++j) {
      // The triangle's own corners are skipped by position, not by value.
      if (j == ia || j == i || j == ic) continue;
      if (Inside(a, b, c, points_[remaining_[j]])) return false;
    }
    return true;
  }

  size_t FindShortestEar() const {
    const size_t n = remaining_.size();
    size_t best = kNoEar;
    float best_length = 0.0f;
    for (size_t i = 0; i < n; ++i) {
      if (!IsEar(i)) continue;
      // The length of the cut an ear would make; squares order the same as lengths. On a tie the
      // first ear stays. A scan tests each corner against the others, so its cost grows with the
      // square of the outline.
      const float length =
          LengthSq2(Sub2(points_[remaining_[(i + 1) % n]], points_[remaining_[(i + n - 1) % n]]));
      if (best == kNoEar || length < best_length) {
        best = i;
        best_length = length;
      }
    }
    return best;
  }

  void Append(uint32_t a, uint32_t b, uint32_t c) {
    out_.indices[out_.count++] = a;
    out_.indices[out_.count++] = b;
    out_.indices[out_.count++] = c;
  }

  // Replaces what was clipped so far: callers that check the result discard
  // the list, the others draw something in place of nothing.
  void WriteFan() {
    // Starting again from 0 keeps the list within its size, as the fan needs fewer triangles than
    // the whole polygon.
    out_.count = 0;
    for (size_t i = 1; i + 1 < remaining_.size(); ++i) {
      Append(remaining_[0], remaining_[i], remaining_[i + 1]);
    }
  }

  const std::vector<Vector2>& points_;
  std::vector<uint32_t> remaining_;
  TriangleIndexList& out_;
  bool positive_ = true;
};

}  // namespace

bool Polygon2D::ContainsPoint(const Polygon2D& polygon, const Vector2& point) {
  return ContainsPointOn(
      polygon.points, polygon.count, point.x, point.y, [](const Vector2& p) { return p.x; },
      [](const Vector2& p) { return p.y; });
}

bool PolygonXZ::ContainsPoint(const Polygon3D& polygon, const Vector3& point) {
  return ContainsPointOn(
      polygon.points, polygon.count, point.x, point.z, [](const Vector3& p) { return p.x; },
      [](const Vector3& p) { return p.z; });
}

void PolygonTriangulator::BuildOutline(const Polygon3D& polygon) {
  const uint64_t n = polygon.count;
  const Vector3* p = polygon.points;
  points_.clear();
  outline_.clear();
  if (n == 0) return;
  const uint64_t corner = ChooseCorner(p, n);
  Vector3 edge = p[corner == 0 ? n - 1 : corner - 1] - p[corner];
  Vector3 normal = Cross(edge, p[(corner + 1) % n] - p[corner]);
  edge.Normalize();
  normal.Normalize();
  // Rows of a frame with two axes in the polygon's plane and the normal as third. After
  // multiplying by its inverse, a planar polygon's z is 0 and can be dropped.
  const Matrix33 axes = {edge, Cross(normal, edge), normal};
  Matrix33 inverse;
  Matrix33::Invert(axes, inverse);
  points_.reserve(n);
  for (uint64_t i = 0; i < n; ++i) {
    const Vector3 local = MultiplyRow(p[i] - p[corner], inverse);
    points_.push_back({local.x, local.y});
    // Points A, B, B, C give the outline 0, 1, 3, while points_ keeps all four so that indices
    // still match the polygon.
    if (i == 0 || !Equal2(points_[i], points_[i - 1])) outline_.push_back(static_cast<uint32_t>(i));
  }
  // A polygon that repeats its first point at the end would otherwise have a zero-length closing
  // edge.
  if (outline_.size() > 1 && Equal2(points_[outline_.back()], points_[0])) outline_.pop_back();
}

bool PolygonTriangulator::Triangulate(TriangleIndexList& out) {
  out.count = 0;
  if (outline_.size() < 3) return false;
  // The outline is passed by value, so the one stored here survives the clipping.
  return EarClipper(points_, outline_, out).Run();
}

bool PolygonTriangulator::Triangulate(const Polygon2D& polygon, TriangleIndexList& out) {
  points_.assign(polygon.points, polygon.points + polygon.count);
  outline_.resize(polygon.count);
  for (uint64_t i = 0; i < polygon.count; ++i) outline_[i] = static_cast<uint32_t>(i);
  return Triangulate(out);
}

bool TriangulatePolygon(const Polygon3D& polygon, TriangleIndexList& out) {
  // A triangle needs no projection and is returned as it is, even when its points coincide.
  if (polygon.count == 3) {
    out.indices[0] = 0;
    out.indices[1] = 1;
    out.indices[2] = 2;
    out.count = 3;
    return true;
  }
  if (polygon.count < 3) {
    out.count = 0;
    return false;
  }
  PolygonTriangulator triangulator;
  triangulator.BuildOutline(polygon);
  return triangulator.Triangulate(out);
}

}  // namespace tsr
