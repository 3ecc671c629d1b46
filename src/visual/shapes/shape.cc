/*
 * Builds boxes, lines, triangle solids and round solids as shapes obtained from a ShapeManager. A
 * creator checks its input, returning null when it fails, then ShapeBuilder::Make finds the
 * manager, gets the shape and stores points, bounds and colour. Creators that add bounds, size or
 * a mesh afterwards first check the type, since Make may return the manager's placeholder. Point
 * shapes keep the coordinates they were given, while spheres and cylinders have bounds around the
 * origin and their position in the transform.
 */
#include "visual/shapes/shape.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "visual/shapes/shape_manager.h"

namespace tsr {
namespace {

bool IsSize(float value) {
  // NaN and infinity fail as well as negatives; zero passes, so flat shapes are allowed.
  return std::isfinite(value) && value >= 0.0f;
}

bool IsSize(const Vector3& v) {
  return IsSize(v.x) && IsSize(v.y) && IsSize(v.z);
}

bool IsPoint(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

ShapeManager* Resolve(ShapeManager* manager) {
  return manager != nullptr ? manager : GetDefaultShapeManager();
}

void Include(Vector3& min, Vector3& max, const Vector3& p) {
  min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
  max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

}  // namespace

// The bounds start inside out, so the first point given to Include becomes both min and max. A
// shape made without points stays that way until SetBounds.
Shape::Shape() : min_{FLT_MAX, FLT_MAX, FLT_MAX}, max_{-FLT_MAX, -FLT_MAX, -FLT_MAX} {
  transform_.SetIdentity();
}

Shape::~Shape() {
  if (manager_ != nullptr) manager_->Remove(this);
}

void Shape::SetTransform(const Matrix34& transform) {
  transform_ = transform;
  // The flag is worked out again on each call, so it matches the matrix just set.
  if (transform.IsIdentity()) {
    flags_ |= kShapeIdentityTransform;
  } else {
    flags_ &= ~kShapeIdentityTransform;
  }
}

// Fills in what a creator made; the placeholder a full manager hands out is left as it is.
class ShapeBuilder {
 public:
  // Null means no manager was given and there is no default, or that Create gave nothing. With
  // empty `points` the bounds are left inside out for the caller to set.
  static RefPtr<Shape> Make(ShapeManager* manager, ShapeType type, uint32_t color, uint32_t flags,
                            const std::vector<Vector3>& points) {
    manager = Resolve(manager);
    if (manager == nullptr) return nullptr;
    RefPtr<Shape> shape = manager->Create(type, flags);
    if (!shape || shape.Get() == manager->GetPlaceholder()) return shape;
    shape->points_ = points;
    for (const Vector3& p : points) Include(shape->min_, shape->max_, p);
    SetColor(*shape, color, flags);
    return shape;
  }
  static void SetColor(Shape& shape, uint32_t color, uint32_t flags) {
    // One colour is given and the wireframe flag picks which of the two fields takes it; the other
    // is left alone.
    if (flags & kShapeWireframe) {
      shape.wire_color_ = color;
    } else {
      shape.color_ = color;
    }
  }
  static void SetBounds(Shape& shape, const Vector3& min, const Vector3& max) {
    shape.min_ = min;
    shape.max_ = max;
  }
  static void SetMesh(Shape& shape, RefPtr<ShapeMesh> mesh, const Vector3& at,
                      const Vector3& size) {
    shape.mesh_ = std::move(mesh);
    // Clears any rotation before the position goes in. The size stays in its own field and is not
    // scaled into the matrix.
    shape.transform_.SetIdentity();
    shape.transform_.position = at;
    shape.size_ = size;
  }
  static void SetSize(Shape& shape, const Vector3& size) { shape.size_ = size; }
};

RefPtr<Shape> Shape::CreateBox(const Vector3& min, const Vector3& max, uint32_t color,
                               uint32_t flags, ShapeManager* manager) {
  const Vector3 size = max - min;
  // Checking the difference covers the corners too: an infinite or NaN corner makes a size that is
  // not finite, and swapped corners make a negative one. Min (0, 0, 0) with max (1, -1, 1) gives y
  // = -1 and no shape.
  if (!IsSize(size)) return nullptr;
  RefPtr<Shape> shape = ShapeBuilder::Make(manager, ShapeType::kBBox, color, flags, {});
  if (shape && shape->type_ == ShapeType::kBBox) {
    ShapeBuilder::SetBounds(*shape, min, max);
    ShapeBuilder::SetSize(*shape, size);
  }
  return shape;
}

RefPtr<Shape> Shape::CreateLine(const Vector3& a, const Vector3& b, uint32_t color, uint32_t flags,
                                ShapeManager* manager) {
  if (!IsPoint(a) || !IsPoint(b)) return nullptr;
  return ShapeBuilder::Make(manager, ShapeType::kLine, color, flags, {a, b});
}

RefPtr<Shape> Shape::CreateLines(const Vector3* points, uint32_t count, uint32_t color,
                                 uint32_t flags, ShapeManager* manager) {
  // The limit is on points, and the points are copied, so the caller's array need not outlive the
  // call.
  if (points == nullptr || count == 0 || count > kMaxShapePoints) return nullptr;
  return ShapeBuilder::Make(manager, ShapeType::kLineStrip, color, flags,
                            std::vector<Vector3>(points, points + count));
}

RefPtr<Shape> Shape::CreateTris(const Vector3* points, uint32_t count, uint32_t color,
                                uint32_t flags, ShapeManager* manager) {
  if (points == nullptr || count == 0 || count > kMaxShapePoints) return nullptr;
  return ShapeBuilder::Make(manager, ShapeType::kMesh, color, flags,
                            std::vector<Vector3>(points, points + count));
}

RefPtr<Shape> Shape::CreateDiamond(const Vector3& min, const Vector3& max, uint32_t color,
                                   uint32_t flags, ShapeManager* manager) {
  if (!IsSize(max - min)) return nullptr;
  const float m = (min.y + max.y) * 0.5f;
  const float cx = (min.x + max.x) * 0.5f, cz = (min.z + max.z) * 0.5f;
  // A ring of four corners at mid height, with l below and u above its centre. Each ring edge
  // makes one triangle with l and one with u, 8 triangles or 24 points in all; the edge is
  // reversed for u so that all wind the same way.
  const Vector3 a{min.x, m, max.z}, b{max.x, m, max.z}, c{max.x, m, min.z}, d{min.x, m, min.z};
  const Vector3 l{cx, min.y, cz}, u{cx, max.y, cz};
  RefPtr<Shape> shape =
      ShapeBuilder::Make(manager, ShapeType::kMesh, color, flags,
                         {a, b, l, b, a, u, c, d, l, d, c, u, b, c, l, c, b, u, d, a, l, a, d, u});
  if (shape && shape->type_ == ShapeType::kMesh) ShapeBuilder::SetBounds(*shape, min, max);
  return shape;
}

RefPtr<Shape> Shape::CreatePyramid(const Vector3& min, const Vector3& max, uint32_t color,
                                   uint32_t flags, ShapeManager* manager) {
  if (!IsSize(max - min)) return nullptr;
  // The base corners p, q, r, s lie at min.y and the apex t is centred at max.y. Four sides and
  // two base triangles make 18 points, all wound alike; keep the order within each triple when
  // editing.
  const Vector3 p{min.x, min.y, min.z}, q{max.x, min.y, min.z}, r{max.x, min.y, max.z},
      s{min.x, min.y, max.z};
  const Vector3 t{(min.x + max.x) * 0.5f, max.y, (min.z + max.z) * 0.5f};
  RefPtr<Shape> shape = ShapeBuilder::Make(manager, ShapeType::kMesh, color, flags,
                                           {t, r, s, t, p, q, t, q, r, t, s, p, r, q, s, q, p, s});
  if (shape && shape->type_ == ShapeType::kMesh) ShapeBuilder::SetBounds(*shape, min, max);
  return shape;
}

RefPtr<Shape> Shape::CreateArrow(const Vector3& from, const Vector3& to, float head_size,
                                 uint32_t color, uint32_t flags, ShapeManager* manager) {
  if (!IsPoint(from) || !IsPoint(to) || !IsSize(head_size)) return nullptr;
  const Vector3 d = to - from;
  const float length_sq = LengthSq(d);
  // A tiny square counts as zero and one that overflowed stays infinite. The floor of 0.01 then
  // prevents a division by zero when both ends meet; an arrow 0.005 long gets a `dir` of length
  // 0.5, not 1.
  float length = length_sq <= FLT_MIN  ? 0.0f
                 : length_sq > FLT_MAX ? length_sq
                                       : std::sqrt(length_sq);
  length = std::max(length, 0.01f);
  const Vector3 dir = d * (1.0f / length);
  Vector3 p;
  Vector3::Perpendicular(dir, p);
  // From (0, 0, 0) to (10, 0, 0) with a head of 2, the base is at (8, 0, 0) and `side` is p times
  // 1. The strip runs up the shaft, around the head through the tip and back to the base, so one
  // strip draws it all.
  const Vector3 base = to - dir * head_size;
  const Vector3 side = p * (head_size * 0.5f);
  return ShapeBuilder::Make(manager, ShapeType::kLineStrip, color, flags,
                            {from, base, base - side, to, base + side, base});
}

RefPtr<Shape> Shape::CreateSphere(const Vector3& centre, const Vector3& radii, uint32_t color,
                                  uint32_t flags, ShapeManager* manager) {
  if (!IsPoint(centre) || !IsSize(radii)) return nullptr;
  // Resolved here because the mesh must come from the same manager. It is null only where Make
  // returns null, and the check below leaves before it is used.
  ShapeManager* resolved = Resolve(manager);
  RefPtr<Shape> shape = ShapeBuilder::Make(resolved, ShapeType::kIndexedMesh, color, flags, {});
  if (!shape || shape->type_ != ShapeType::kIndexedMesh) return shape;
  // The mesh is asked for by the largest radius, while all three go into the size: radii (1, 3, 2)
  // ask for a mesh of 3.
  const float largest = std::max({radii.x, radii.y, radii.z});
  ShapeBuilder::SetMesh(*shape, resolved->GetSphereMesh(largest), centre, radii);
  ShapeBuilder::SetBounds(*shape, radii * -1.0f, radii);
  return shape;
}

RefPtr<Shape> Shape::CreateCylinder(const Vector3& position, float radius, float height,
                                    bool flat_caps, uint32_t color, uint32_t flags,
                                    ShapeManager* manager) {
  if (!IsPoint(position) || !IsSize(radius) || !IsSize(height)) return nullptr;
  ShapeManager* resolved = Resolve(manager);
  RefPtr<Shape> shape = ShapeBuilder::Make(resolved, ShapeType::kIndexedMesh, color, flags, {});
  if (!shape || shape->type_ != ShapeType::kIndexedMesh) return shape;
  // The size here is the full extent, where a sphere's holds radii. Radius 2 and height 5 give
  // size (4, 5, 4) and bounds from (-2, -2.5, -2) to (2, 2.5, 2), with the axis along y and
  // `position` at the middle.
  ShapeBuilder::SetMesh(*shape, resolved->GetCylinderMesh(radius, height, flat_caps), position,
                        {2.0f * radius, height, 2.0f * radius});
  ShapeBuilder::SetBounds(*shape, {-radius, -height * 0.5f, -radius},
                          {radius, height * 0.5f, radius});
  return shape;
}

}  // namespace tsr
