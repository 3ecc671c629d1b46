/*
 * Bundles shapes with their placements into one compound that bodies share, and derives copies of
 * it for stretched placements and body scales. The constructor drops entries without a shape and
 * fills the compound in entry order, so one index serves entries, compound children and
 * descriptors. Variants borrow their source's shapes and hold a reference to it, while the source
 * keeps plain pointers that a variant removes on destruction. After construction the masks in
 * force are those of the compound's children, not those of the entries.
 */
#include "physics/geometry/collision_geometry.h"

#include <cmath>
#include <utility>

#include "physics/query/compound_shape.h"
#include "physics/query/scaled_shape.h"
#include "physics/query/shape_tag.h"

namespace tsr {
namespace {

// Stretches closer to 1 than this keep the entry's own shape.
constexpr float kShapeScaleTolerance = 0.0001f;

bool IsIdentity(const Matrix33& m) {
  return m.right.x == 1.0f && m.right.y == 0.0f && m.right.z == 0.0f && m.up.x == 0.0f &&
         m.up.y == 1.0f && m.up.z == 0.0f && m.forward.x == 0.0f && m.forward.y == 0.0f &&
         m.forward.z == 1.0f;
}

bool SameMatrix(const Matrix33& a, const Matrix33& b) {
  const Vector3* x[] = {&a.right, &a.up, &a.forward};
  const Vector3* y[] = {&b.right, &b.up, &b.forward};
  for (int i = 0; i < 3; ++i) {
    if (x[i]->x != y[i]->x || x[i]->y != y[i]->y || x[i]->z != y[i]->z) return false;
  }
  return true;
}

Vector3 NormalizedCopy(const Vector3& v) {
  Vector3 out = v;
  out.Normalize();
  return out;
}

// Carries a placement through the residual (row vectors on the left) and makes its axes
// orthonormal again; answers the uniform scale that the stretch leaves for the shape.
float CarryThrough(const Matrix33& residual, Matrix34& placement) {
  Matrix33 axes;
  Matrix33::Multiply(axes, residual, placement.axes);
  const Vector3& p = placement.position;
  placement.position = residual.right * p.x + residual.up * p.y + residual.forward * p.z;
  // The scale is the root mean square length of the three carried axes: with identity axes, a
  // residual stretching x by 2 gives sqrt((4 + 1 + 1) / 3), about 1.414, while a pure rotation
  // gives 1.
  const float scale =
      std::sqrt((LengthSq(axes.right) + LengthSq(axes.up) + LengthSq(axes.forward)) / 3.0f);
  // Right keeps its direction, forward loses its part along right, and up is rebuilt from both, so
  // shear is dropped.
  const Vector3 right = NormalizedCopy(axes.right);
  const Vector3 forward = NormalizedCopy(axes.forward - right * Dot(axes.forward, right));
  placement.axes = {right, Cross(forward, right), forward};
  return scale;
}

}  // namespace

RefPtr<CollisionGeometry> CollisionGeometry::Create(std::vector<CollisionGeometryEntry> entries) {
  return RefPtr<CollisionGeometry>(new CollisionGeometry(std::move(entries)));
}

CollisionGeometry::CollisionGeometry(std::vector<CollisionGeometryEntry> entries)
    : entries_(std::move(entries)) {
  // Child i of the prebuilt shape is entry i: an entry without a shape has no place.
  std::erase_if(entries_, [](const CollisionGeometryEntry& e) { return e.shape == nullptr; });
  if (entries_.empty()) return;
  prebuilt_ = NewCompoundShape(false, static_cast<int>(entries_.size()));
  for (CollisionGeometryEntry& entry : entries_) {
    // A named shape answers traces with the geometry's name.
    ShapeTag& tag = TagOf(entry.shape);
    // The tag keeps a pointer into the entry's string, so entries_ must not be reordered or
    // resized after this loop. A shape that already has a name keeps it.
    if (tag.name == nullptr) tag.name = entry.name.c_str();
    if (entry.surface && entry.surface->GetPhysicsMaterial() != nullptr) {
      tag.material = entry.surface->GetPhysicsMaterial()->GetRecord();
    }
    AddCompoundChild(prebuilt_, entry.transform, entry.shape, entry.layer_mask);
  }
}

CollisionGeometry::~CollisionGeometry() {
  // Scaled copies are made from the compound, and the compound from the entry shapes, so they are
  // deleted in that order.
  for (ScaledShape& scaled : scaled_) DeleteScaledShape(scaled.shape);
  DeleteShape(prebuilt_);
  if (!source_) {
    for (CollisionGeometryEntry& entry : entries_) DeleteShape(entry.shape);
    return;
  }
  // A variant owns only the scaled copies it made; the rest are its source's.
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].shape != source_->entries_[i].shape) DeleteScaledShape(entries_[i].shape);
  }
  std::erase(source_->variants_, this);
}

uint32_t CollisionGeometry::GetLayerMask(uint32_t i) const {
  return GetCompoundChildMask(prebuilt_, static_cast<int>(i));
}

int32_t CollisionGeometry::FindEntry(const char* name) const {
  if (name == nullptr) return -1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].name == name) return static_cast<int32_t>(i);
  }
  return -1;
}

uint32_t CollisionGeometry::FillDescriptors(std::vector<PhysicsGeomDesc>& out, uint32_t keep,
                                            uint32_t set) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    const CollisionGeometryEntry& entry = entries_[i];
    PhysicsGeomDesc desc;
    // Mask 6 with keep 3 and set 8 gives (6 & 3) | 8 = 10. An entry without a surface leaves the
    // descriptor's initial one in place.
    desc.Assign(entry.shape, entry.transform, static_cast<int32_t>(i),
                entry.surface ? entry.surface.Get() : desc.surface.Get(),
                (GetLayerMask(static_cast<uint32_t>(i)) & keep) | set, 0.0f);
    out.push_back(std::move(desc));
  }
  return static_cast<uint32_t>(entries_.size());
}

RefPtr<CollisionGeometry> CollisionGeometry::GetVariant(const Matrix33& residual) {
  if (IsIdentity(residual)) return RefPtr<CollisionGeometry>(this);
  for (CollisionGeometry* variant : variants_) {
    if (SameMatrix(variant->residual_, residual)) return RefPtr<CollisionGeometry>(variant);
  }
  std::vector<CollisionGeometryEntry> entries;
  entries.reserve(entries_.size());
  for (const CollisionGeometryEntry& entry : entries_) {
    CollisionGeometryEntry carried = entry;
    const float scale = CarryThrough(residual, carried.transform);
    if (std::fabs(scale - 1.0f) > kShapeScaleTolerance) {
      carried.shape = NewScaledShape(entry.shape, scale);
      if (carried.shape == nullptr) {
        // No geometry owns the copies made so far; shapes still equal to the source's are borrowed
        // and must stay.
        for (size_t i = 0; i < entries.size(); ++i) {
          if (entries[i].shape != entries_[i].shape) DeleteScaledShape(entries[i].shape);
        }
        return nullptr;
      }
    }
    entries.push_back(std::move(carried));
  }
  RefPtr<CollisionGeometry> variant(new CollisionGeometry(std::move(entries)));
  // Without source_ the destructor would take the borrowed shapes for its own and delete them.
  variant->source_ = RefPtr<CollisionGeometry>(this);
  variant->residual_ = residual;
  // Beyond the limit the variant still works but is not listed, so the same matrix asked again
  // yields another one.
  if (variants_.size() < kMaxVariants) variants_.push_back(variant.Get());
  return variant;
}

btCollisionShape* CollisionGeometry::GetScaledPrebuiltShape(float scale) {
  for (const ScaledShape& scaled : scaled_) {
    if (scaled.scale == scale) return scaled.shape;
  }
  // Checked after the search, so a full cache still serves the scales it holds.
  if (scaled_.size() >= kMaxScaledShapes) return nullptr;
  btCollisionShape* shape = NewScaledShape(prebuilt_, scale);
  if (shape != nullptr) scaled_.push_back(ScaledShape{scale, shape});
  return shape;
}

bool CollisionGeometry::ApplyLayerMask(uint32_t keep, uint32_t set) {
  if (prebuilt_ == nullptr) return false;
  if (keep == 0xFFFFFFFFu && set == 0) return true;
  // A full replacement may be written into the shared compound once. Setting 4 first turns each
  // child mask to 4; setting 4 again succeeds, but 8 falls through to the loop, where (4 & 0) | 8
  // differs from 4 and the answer is false.
  if (keep == 0 && set != 0) {
    if (own_masks_[0] == set && own_masks_[1] == set) return true;
    if (own_masks_[0] == 0xFFFFFFFFu && own_masks_[1] == 0xFFFFFFFFu) {
      own_masks_[0] = own_masks_[1] = set;
      for (int i = 0; i < GetCompoundChildCount(prebuilt_); ++i) {
        SetCompoundChildMask(prebuilt_, i, set);
      }
      return true;
    }
  }
  for (int i = 0; i < GetCompoundChildCount(prebuilt_); ++i) {
    const uint32_t mask = GetCompoundChildMask(prebuilt_, i);
    if (((mask & keep) | set) != mask) return false;
  }
  return true;
}

}  // namespace tsr
