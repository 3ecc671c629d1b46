/*
 * Casts a ray or a moving convex shape against one collision object and reports hits as fractions
 * of the path. RayTestSingle and ObjectQuerySingle read the object's scale, choose a test by shape
 * kind, and are entered again for the children of a compound, with the child's world transform in
 * place of the object's. The result's closest_fraction is the limit a test starts from, and the
 * value AddHit returns becomes the next limit, so the result type decides whether a query narrows
 * to one hit or collects many. Hits name the original shape, not the temporary scaling wrapper.
 */
#include "physics/query/single_object_query.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btConcaveShape.h>
#include <BulletCollision/CollisionShapes/btConvexShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btStaticPlaneShape.h>
#include <BulletCollision/CollisionShapes/btUniformScalingShape.h>
#include <BulletCollision/NarrowPhaseCollision/btContinuousConvexCollision.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkConvexCast.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <LinearMath/btAabbUtil2.h>
#include <LinearMath/btIDebugDraw.h>

#include <cmath>

#include "physics/query/bullet_convert.h"
#include "physics/query/internal/engine_compound_shape.h"
#include "physics/query/physics_body_record.h"
#include "physics/query/shape_tag.h"

namespace tsr {
namespace {

// Shape types answered by their own ray test: box, hull, sphere, capsule, terrain, plane.
constexpr uint32_t kOwnRayTestTypes = 0x11000511u;
// Compared with a squared length, so it stands for a length of 0.01. A cast normal this short
// gives no usable direction to normalize, and both convex casts drop the hit.
constexpr float kMinNormalLengthSq = 0.0001f;
constexpr int kDebugDrawAabb = 4;

// The range check comes first because shifting a 32-bit value by 32 or more, or by a negative
// count, is undefined. Type 8 shifts the mask to 0x110005, whose low bit is set; type 1 gives
// 0x8800288, whose low bit is clear.
bool HasOwnRayTest(int type) {
  return type >= 0 && type < 32 && ((kOwnRayTestTypes >> type) & 1u) != 0;
}

// Slab test in the box's own space; returns the fraction of entry, or -1 for a miss, and writes
// the normal only on a hit. With half extents of 1, a ray from x = -3 to x = 1 enters at (-1 + 3)
// / 4 = 0.5 and leaves at (1 + 3) / 4 = 1, so the result is 0.5 with normal -x.
float BoxRayTest(const btBoxShape& box, float scale, const btVector3& s, const btVector3& e,
                 btVector3& normal) {
  const btVector3 half = box.getHalfExtentsWithMargin() * scale;
  const btVector3 d = e - s;
  const bool inside =
      std::fabs(s.x()) <= half.x() && std::fabs(s.y()) <= half.y() && std::fabs(s.z()) <= half.z();
  // A start inside or on the surface is a hit at fraction 0, and since no face is crossed there,
  // one has to be chosen for the normal.
  if (inside) {
    // The face the ray looks away from least: the smallest dot of the face normal with d.
    int best = 0;
    float best_dot = d.x();
    for (int axis = 0; axis < 3; ++axis) {
      for (float sign : {1.0f, -1.0f}) {
        const float dot = sign * d[axis];
        if (dot < best_dot) {
          best_dot = dot;
          // Faces are numbered axis * 2, plus 1 for the negative side, and decoded below by / 2
          // and % 2. For d = (0, -3, 1) the smallest dot is -3 at +y, face 2, so the normal is +y,
          // against the ray. Ties keep the earlier face.
          best = axis * 2 + (sign < 0.0f ? 1 : 0);
        }
      }
    }
    normal.setZero();
    normal[best / 2] = (best % 2) == 0 ? 1.0f : -1.0f;
    return 0.0f;
  }
  // Starting from 0 and 1 clips the slabs to the segment itself, so a box behind the start or past
  // the end is a miss.
  float enter = 0.0f;
  float exit = 1.0f;
  int enter_axis = -1;
  for (int axis = 0; axis < 3; ++axis) {
    // A ray parallel to this slab would divide by zero. It either runs outside the slab for its
    // whole length, a miss, or inside it, where the axis sets no limit.
    if (d[axis] == 0.0f) {
      if (std::fabs(s[axis]) > half[axis]) return -1.0f;
      continue;
    }
    float t0 = (-half[axis] - s[axis]) / d[axis];
    float t1 = (half[axis] - s[axis]) / d[axis];
    // With a negative direction the far face gives the smaller fraction; the swap keeps t0 as
    // entry and t1 as exit.
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > enter) {
      enter = t0;
      enter_axis = axis;
    }
    exit = std::min(exit, t1);
    if (enter > exit) return -1.0f;
  }
  if (enter_axis < 0) return -1.0f;
  normal.setZero();
  // The entry face on the last slab entered looks back along the ray, so its sign is the opposite
  // of the direction's.
  normal[enter_axis] = d[enter_axis] > 0.0f ? -1.0f : 1.0f;
  return enter;
}

// Solves |s + t * d| = r for the nearer t, with the sphere centred on the origin. For r = 1, s =
// (-3, 0, 0) and d = (4, 0, 0): a = 16, b = -24, c = 8, the discriminant is 64 and t = (24 - 8) /
// 32 = 0.5. The result is not clipped to the segment: it can exceed 1, and it is negative for a
// start inside the sphere, so the caller has to check the range.
float SphereRayTest(const btSphereShape& sphere, float scale, const btVector3& s,
                    const btVector3& e, btVector3& normal) {
  const btVector3 d = e - s;
  const float r = sphere.getRadius() * scale;
  const float a = d.dot(d);
  // A ray of no length would make the divisions by 2 * a below divide by zero.
  if (a == 0.0f) return -1.0f;
  const float b = 2.0f * s.dot(d);
  const float c = s.dot(s) - r * r;
  const float disc = b * b - 4.0f * a * c;
  if (disc < 0.0f) return -1.0f;
  const float root = std::sqrt(disc);
  const float t1 = (-b - root) / (2.0f * a);
  const float t2 = (root - b) / (2.0f * a);
  const float t = std::min(t1, t2);
  // Relative to the centre, the hit point is itself the outward direction; the length check covers
  // a sphere of radius 0, where there is nothing to normalize.
  normal = s + d * t;
  if (normal.length2() > 0.0f) normal.normalize();
  return t;
}

// Only the front side is hit; a start behind the plane misses.
float PlaneRayTest(const btStaticPlaneShape& plane, float scale, const btVector3& s,
                   const btVector3& e, btVector3& normal) {
  const btVector3& n = plane.getPlaneNormal();
  // The constant is a distance along the unit normal from the shape's origin, so it grows with the
  // scale while the normal stays as it is.
  const float constant = plane.getPlaneConstant() * scale;
  const float ds = n.dot(s) - constant;
  const float de = n.dot(e) - constant;
  // A start exactly on the plane counts, but the end must lie strictly behind it. That leaves ds
  // >= 0 and de < 0, so the divisor below is positive: ds = 3 and de = -1 give 3 / 4 = 0.75.
  if (ds < 0.0f || de >= 0.0f) return -1.0f;
  normal = n;
  return ds / (ds - de);
}

// A point cast against a convex shape (scaled when the object is): capsules, hulls, cylinders.
void ConvexPointCast(const btConvexShape* convex, float scale, const btTransform& from,
                     const btTransform& to, const btTransform& object_transform,
                     QueryResult& result) {
  // The wrapper lives on the stack for this call only, and serves just when the scale is not 1.
  // The hit therefore names the convex shape itself, which outlives the call and carries the
  // material tag.
  btUniformScalingShape scaled(const_cast<btConvexShape*>(convex), scale);
  const btConvexShape* target = scale == 1.0f ? convex : &scaled;
  btSphereShape point(0.0f);
  btVoronoiSimplexSolver simplex;
  btGjkConvexCast cast(&point, target, &simplex);
  btConvexCast::CastResult cast_result;
  cast_result.m_fraction = result.closest_fraction;
  if (!cast.calcTimeOfImpact(from, to, object_transform, object_transform, cast_result)) return;
  if (cast_result.m_normal.length2() <= kMinNormalLengthSq) return;
  // Checked again after the cast because AddHit may store a hit without comparing it, as
  // ClosestQueryResult does. An equal fraction does not replace an earlier hit.
  if (cast_result.m_fraction >= result.closest_fraction) return;
  QueryHit hit;
  hit.fraction = cast_result.m_fraction;
  hit.normal = FromBullet(cast_result.m_normal.normalized());
  // The point is taken on the world-space ray at the hit fraction. The hit's local info is left
  // unset here, which lets ChildForwarder fill in the child index when the shape belongs to a
  // compound.
  hit.point = FromBullet(from.getOrigin().lerp(to.getOrigin(), cast_result.m_fraction));
  hit.shape = convex;
  hit.material = ShapeMaterial(convex);
  result.closest_fraction = result.AddHit(hit);
}

// Triangle hits of a concave shape, in the shape's scaled-down space.
class BridgeTriangleRaycastCallback : public btTriangleRaycastCallback {
 public:
  // The base class tests triangles against from and to in the shape's unscaled space, while the
  // world ends are kept for the hit point. A fraction means the same place on both segments, so it
  // needs no conversion.
  BridgeTriangleRaycastCallback(const btVector3& from, const btVector3& to, QueryResult& result,
                                const btCollisionShape* shape, const btTransform& to_world,
                                const btVector3& world_from, const btVector3& world_to)
      : btTriangleRaycastCallback(from, to, result.ray_flags),
        result_(result),
        shape_(shape),
        to_world_(to_world),
        world_from_(world_from),
        world_to_(world_to) {
    // Seeds the base class' limit, so triangles no nearer than the hits so far are not reported.
    m_hitFraction = result.closest_fraction;
  }

  btScalar reportHit(const btVector3& normal_local, btScalar fraction, int part,
                     int triangle) override {
    QueryHit hit;
    hit.fraction = fraction;
    // Uniform scale does not turn a direction, so the rotation alone takes the normal to world
    // space.
    hit.normal = FromBullet(to_world_.getBasis() * normal_local);
    hit.point = FromBullet(world_from_.lerp(world_to_, fraction));
    hit.shape = shape_;
    hit.material = ShapeMaterial(shape_);
    hit.has_local_info = true;
    hit.child_index = part;
    hit.triangle_index = triangle;
    result_.closest_fraction = result_.AddHit(hit);
    // The base class takes the returned value as its new limit for the remaining triangles.
    return result_.closest_fraction;
  }

 private:
  QueryResult& result_;
  const btCollisionShape* shape_;
  btTransform to_world_;
  btVector3 world_from_;
  btVector3 world_to_;
};

void ConcaveRayTest(const btConcaveShape* concave, float scale, const btTransform& ray_from,
                    const btTransform& ray_to, const btTransform& object_transform,
                    QueryResult& result) {
  const btTransform inverse = object_transform.inverse();
  // The ray is shrunk instead of the triangles being grown: at scale 2, a local point at x = 6 is
  // looked up at x = 3 in the stored mesh.
  const btVector3 from = inverse * ray_from.getOrigin() / scale;
  const btVector3 to = inverse * ray_to.getOrigin() / scale;
  BridgeTriangleRaycastCallback callback(from, to, result, concave, object_transform,
                                         ray_from.getOrigin(), ray_to.getOrigin());
  if (concave->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
    const_cast<btBvhTriangleMeshShape*>(static_cast<const btBvhTriangleMeshShape*>(concave))
        ->performRaycast(&callback, from, to);
    return;
  }
  // Without a tree to walk, the shape is asked for the triangles in the segment's bounding box,
  // and the callback then tests the ray against each one it is given.
  btVector3 min = from;
  btVector3 max = from;
  min.setMin(to);
  max.setMax(to);
  concave->processAllTriangles(&callback, min, max);
}

// Tags a compound child's hit with its index and material before the caller sees it.
class ChildForwarder : public QueryResult {
 public:
  ChildForwarder(QueryResult& user, int child, const btCollisionShape* child_shape,
                 bool with_material, float closest)
      : user_(user), child_(child), child_shape_(child_shape), with_material_(with_material) {
    closest_fraction = closest;
    ray_flags = user.ray_flags;
  }

  float AddHit(const QueryHit& hit) override {
    QueryHit forwarded = hit;
    // Triangle hits arrive with their part and triangle already set, and those must not be
    // overwritten by the child's index.
    if (!forwarded.has_local_info) {
      forwarded.has_local_info = true;
      forwarded.child_index = child_;
      if (with_material_) forwarded.material = ShapeMaterial(forwarded.shape);
    }
    // The new limit goes to the user's result and, by the return value, into this forwarder's own
    // closest_fraction, so later tests through either one see it.
    user_.closest_fraction = user_.AddHit(forwarded);
    return user_.closest_fraction;
  }

 private:
  QueryResult& user_;
  int child_;
  const btCollisionShape* child_shape_;
  bool with_material_;
};

// The child's world transform: the provider's or the stored local one, its origin scaled.
btTransform ChildWorldTransform(const btCollisionObject* object,
                                const EngineCompoundShape& compound, int child, float scale,
                                const btTransform& object_transform,
                                const btITransformationProvider* provider) {
  btTransform buffer;
  // A provider may answer null for a child, which then keeps the transform stored in the compound.
  const btTransform* local =
      provider != nullptr ? provider->GetChildTransform(buffer, object, &compound, child) : nullptr;
  btTransform scaled = local != nullptr ? *local : compound.getChildTransform(child);
  // Only the offset is scaled here; the child's size is scaled by the test that meets it. At scale
  // 2, a child stored at x = 1 sits 2 units from the body's origin.
  scaled.setOrigin(scaled.getOrigin() * scale);
  return object_transform * scaled;
}

// Layer answers of consecutive children with one mask are reused.
class ChildLayerTest {
 public:
  explicit ChildLayerTest(const QueryFilter& filter) : filter_(filter) {}

  bool Passes(uint32_t mask) {
    // Without a matrix there is no layer filtering, and the include mask is not looked at either.
    if (filter_.matrix == nullptr) return true;
    // The separate flag is needed because 0 is a possible child mask and also the initial value of
    // mask_; the first child must still be computed.
    if (!cached_ || mask != mask_) {
      mask_ = mask;
      answer_ = LayersInteract(*filter_.matrix, mask, filter_.layers, filter_.include);
      cached_ = true;
    }
    return answer_;
  }

 private:
  const QueryFilter& filter_;
  bool cached_ = false;
  uint32_t mask_ = 0;
  bool answer_ = false;
};

// Visits each child whose layers pass and whose world bounds, grown by `extent` on every side,
// the segment from `from` to `to` crosses: visit(index, shape, world transform, min, max).
template <class Visit>
void ForEachChildOnSegment(const EngineCompoundShape& compound, const btCollisionObject* object,
                           float scale, const btTransform& object_transform,
                           const QueryFilter& filter, const btVector3& from, const btVector3& to,
                           const btVector3& extent, Visit visit) {
  ChildLayerTest layers(filter);
  for (int i = 0; i < compound.getNumChildShapes(); ++i) {
    if (!layers.Passes(compound.GetChildMask(i))) continue;
    const btTransform child_world =
        ChildWorldTransform(object, compound, i, scale, object_transform, filter.provider);
    const btCollisionShape* child = compound.getChildShape(i);
    btVector3 min;
    btVector3 max;
    ScaledAabb(child, child_world, scale, min, max);
    // Growing the bounds by the moving shape's reach turns its sweep into a segment test: a box
    // ending at x = 1 and a reach of 0.5 give a limit of 1.5. A ray passes a zero extent.
    min -= extent;
    max += extent;
    // Set anew for each child, since btRayAabb reads it as the far limit of the segment and writes
    // the entry fraction back into it.
    btScalar param = 1.0f;
    btVector3 normal;
    if (!btRayAabb(from, to, min, max, param, normal)) continue;
    visit(i, child, child_world, min, max);
  }
}

void CompoundRayTest(const EngineCompoundShape& compound, const btTransform& ray_from,
                     const btTransform& ray_to, const btCollisionObject* object, float scale,
                     const btTransform& object_transform, QueryResult& result,
                     const QueryFilter& filter) {
  QueryFilter child_filter = filter;
  // The provider's answer is already part of the child's world transform, so it is not asked again
  // further down; compounds nested in this one use their stored transforms.
  child_filter.provider = nullptr;
  const bool draws_bounds =
      filter.debug_drawer != nullptr && (filter.debug_drawer->getDebugMode() & kDebugDrawAabb) != 0;
  ForEachChildOnSegment(compound, object, scale, object_transform, filter, ray_from.getOrigin(),
                        ray_to.getOrigin(), btVector3(0, 0, 0),
                        [&](int i, const btCollisionShape* child, const btTransform& child_world,
                            const btVector3& min, const btVector3& max) {
                          if (draws_bounds) {
                            filter.debug_drawer->drawAabb(min, max, btVector3(1.0f, 1.0f, 1.0f));
                          }
                          // Made for each child with the current limit, so a hit on one child cuts
                          // the ray short for the children after it.
                          ChildForwarder forward(result, i, child, true, result.closest_fraction);
                          // The same object is passed on, so the child is tested at the body's
                          // scale, matching the scaled offset in its world transform.
                          RayTestSingle(ray_from, ray_to, object, child, child_world, forward,
                                        child_filter);
                        });
}

// Triangles of a concave shape, scaled by the object's scale and moved by a local origin,
// against a convex sweep given in the same (world or origin-relative) space.
class ScaledTriangleConvexcast : public btTriangleConvexcastCallback {
 public:
  ScaledTriangleConvexcast(const btConvexShape* cast, const btTransform& from,
                           const btTransform& to, const btTransform& triangle_to_world,
                           float margin, float scale, const btVector3& origin,
                           const btCollisionShape* shape, QueryResult& result,
                           float allowed_penetration)
      : btTriangleConvexcastCallback(cast, from, to, triangle_to_world, margin),
        scale_(scale),
        origin_(origin),
        shape_(shape),
        result_(result) {
    m_hitFraction = result.closest_fraction;
    m_allowedPenetration = allowed_penetration;
  }

  void processTriangle(btVector3* triangle, int part, int index) override {
    btVector3 moved[3];
    // Taking the origin off in shape space is right only under an identity object transform;
    // ConcaveSweep sets an origin in no other case. With a rotation or an offset, the shift would
    // have to be converted first.
    for (int k = 0; k < 3; ++k) moved[k] = triangle[k] * scale_ - origin_;
    btTriangleConvexcastCallback::processTriangle(moved, part, index);
  }

  btScalar reportHit(const btVector3& normal_local, const btVector3& point_local, btScalar fraction,
                     int part, int triangle) override {
    QueryHit hit;
    hit.fraction = fraction;
    hit.normal = FromBullet(m_triangleToWorld.getBasis() * normal_local);
    hit.point = FromBullet(m_triangleToWorld * point_local + origin_);
    hit.shape = shape_;
    hit.material = ShapeMaterial(shape_);
    hit.has_local_info = true;
    hit.child_index = part;
    hit.triangle_index = triangle;
    result_.closest_fraction = result_.AddHit(hit);
    return result_.closest_fraction;
  }

 private:
  float scale_;
  btVector3 origin_;
  const btCollisionShape* shape_;
  QueryResult& result_;
};

// Moves one convex shape against another at rest: the object's transform is given as both its
// start and its end. The penetration solver is there for shapes that already overlap, where plain
// GJK distance gives no direction.
void ConvexSweep(const btConvexShape* cast, const btTransform& from, const btTransform& to,
                 const btConvexShape* convex, float scale, const btTransform& object_transform,
                 QueryResult& result, float allowed_penetration) {
  btUniformScalingShape scaled(const_cast<btConvexShape*>(convex), scale);
  const btConvexShape* target = scale == 1.0f ? convex : &scaled;
  btVoronoiSimplexSolver simplex;
  btGjkEpaPenetrationDepthSolver epa;
  btContinuousConvexCollision caster(cast, target, &simplex, &epa);
  btConvexCast::CastResult cast_result;
  cast_result.m_allowedPenetration = allowed_penetration;
  cast_result.m_fraction = result.closest_fraction;
  if (!caster.calcTimeOfImpact(from, to, object_transform, object_transform, cast_result)) return;
  if (cast_result.m_normal.length2() <= kMinNormalLengthSq) return;
  if (cast_result.m_fraction >= result.closest_fraction) return;
  QueryHit hit;
  hit.fraction = cast_result.m_fraction;
  hit.normal = FromBullet(cast_result.m_normal.normalized());
  hit.point = FromBullet(cast_result.m_hitPoint);
  hit.shape = convex;
  hit.material = ShapeMaterial(convex);
  result.closest_fraction = result.AddHit(hit);
}

void ConcaveSweep(const btConvexShape* cast, const btTransform& from, const btTransform& to,
                  const btConcaveShape* concave, float scale, const btTransform& object_transform,
                  QueryResult& result, float allowed_penetration) {
  const btTransform inverse = object_transform.inverse();
  btVector3 origin(0.0f, 0.0f, 0.0f);
  btTransform cast_from = from;
  btTransform cast_to = to;
  // A terrain placed at the identity is swept relative to the sweep's start: its large
  // coordinates would cost single precision its accuracy.
  if (concave->getShapeType() == TERRAIN_SHAPE_PROXYTYPE &&
      object_transform.getBasis() == btMatrix3x3::getIdentity() &&
      object_transform.getOrigin().isZero()) {
    // For a sweep from x = 10000 to x = 10004, the cast then runs from 0 to 4, and the callback
    // moves the triangles by the same amount.
    origin = from.getOrigin();
    cast_from.setOrigin(btVector3(0.0f, 0.0f, 0.0f));
    cast_to.setOrigin(to.getOrigin() - origin);
  }
  ScaledTriangleConvexcast callback(cast, cast_from, cast_to, object_transform,
                                    concave->getMargin(), scale, origin, concave, result,
                                    allowed_penetration);
  // The sweep's bounds in the shape's space, divided by the scale the triangles get.
  const btTransform local_from = inverse * from;
  const btTransform local_to = inverse * to;
  btVector3 cast_min;
  btVector3 cast_max;
  // Built from the unshifted transforms, because the shape looks up its triangles in its own
  // coordinates; only the callback works relative to the origin.
  cast->calculateTemporalAabb(local_from, local_to.getOrigin() - local_from.getOrigin(),
                              btVector3(0.0f, 0.0f, 0.0f), 0.0f, cast_min, cast_max);
  // ObjectQuerySingle has already turned away scales that are not positive, so the division is the
  // case met from there.
  const float inverse_scale = scale != 0.0f ? 1.0f / scale : 0.0f;
  if (concave->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
    btVector3 box_min;
    btVector3 box_max;
    cast->getAabb(btTransform::getIdentity(), box_min, box_max);
    const_cast<btBvhTriangleMeshShape*>(static_cast<const btBvhTriangleMeshShape*>(concave))
        ->performConvexcast(&callback, local_from.getOrigin() * inverse_scale,
                            local_to.getOrigin() * inverse_scale, box_min * inverse_scale,
                            box_max * inverse_scale);
    return;
  }
  // The stored triangles are unscaled, so the bounds must shrink to match: at scale 2, a range of
  // 4 to 6 is looked up as 2 to 3.
  concave->processAllTriangles(&callback, cast_min * inverse_scale, cast_max * inverse_scale);
}

void CompoundSweep(const btConvexShape* cast, const btTransform& from, const btTransform& to,
                   const EngineCompoundShape& compound, const btCollisionObject* object,
                   float scale, const btTransform& object_transform, QueryResult& result,
                   float allowed_penetration, const QueryFilter& filter) {
  // The cast shape's reach on each axis under the end rotation.
  btTransform rotation(to.getBasis());
  btVector3 cast_min;
  btVector3 cast_max;
  cast->getAabb(rotation, cast_min, cast_max);
  // The bounds grow equally on both sides, so each axis takes the larger of the two reaches: a
  // cast box from -0.5 to 2 gives 2.
  btVector3 extent = -cast_min;
  extent.setMax(cast_max);
  QueryFilter child_filter = filter;
  child_filter.provider = nullptr;
  ForEachChildOnSegment(compound, object, scale, object_transform, filter, from.getOrigin(),
                        to.getOrigin(), extent,
                        [&](int i, const btCollisionShape* child, const btTransform& child_world,
                            const btVector3&, const btVector3&) {
                          ChildForwarder forward(result, i, child, false, 1.0f);
                          ObjectQuerySingle(cast, from, to, object, child, child_world, forward,
                                            allowed_penetration, child_filter);
                        });
}

}  // namespace

// Replaces the stored hit without comparing fractions, so it relies on checks made before the
// call, such as the one in RayTestSingle. The hit's fraction becomes the new limit.
float ClosestQueryResult::AddHit(const QueryHit& hit) {
  best = hit;
  has_hit = true;
  closest_fraction = hit.fraction;
  return closest_fraction;
}

// Returns the limit unchanged, so farther hits keep being reported. They are stored in the order
// found, not sorted by fraction.
float AllQueryResult::AddHit(const QueryHit& hit) {
  hits.push_back(hit);
  return closest_fraction;
}

// At scale 1 the shape gives its own bounds under the transform. Otherwise its local box is scaled
// and then turned, which can come out looser: a sphere of radius 1 at scale 2, turned 45 degrees
// about one axis, gets about 2.83 on the other two instead of 2.
void ScaledAabb(const btCollisionShape* shape, const btTransform& transform, float scale,
                btVector3& min, btVector3& max) {
  if (scale == 1.0f) {
    shape->getAabb(transform, min, max);
    return;
  }
  btTransform identity;
  identity.setIdentity();
  btVector3 local_min;
  btVector3 local_max;
  shape->getAabb(identity, local_min, local_max);
  btTransformAabb(local_min * scale, local_max * scale, 0.0f, transform, min, max);
}

// The ends are moved into the object's space but not divided by the scale, since the tests scale
// the shape's dimensions instead. The normal comes back in that local space, for the caller to
// rotate. The material is set even on a miss, and -2 marks a shape type with no test here, as
// opposed to -1 for a miss.
float ShapeRayTest(const btCollisionShape* shape, float scale, const btTransform& object_transform,
                   const btVector3& from, const btVector3& to, btVector3& normal,
                   PhysicsMaterialRecord*& material) {
  material = ShapeMaterial(shape);
  const btTransform inverse = object_transform.inverse();
  const btVector3 s = inverse * from;
  const btVector3 e = inverse * to;
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
      return BoxRayTest(*static_cast<const btBoxShape*>(shape), scale, s, e, normal);
    case SPHERE_SHAPE_PROXYTYPE:
      return SphereRayTest(*static_cast<const btSphereShape*>(shape), scale, s, e, normal);
    case STATIC_PLANE_PROXYTYPE:
      return PlaneRayTest(*static_cast<const btStaticPlaneShape*>(shape), scale, s, e, normal);
    default:
      return -2.0f;
  }
}

void RayTestSingle(const btTransform& ray_from, const btTransform& ray_to,
                   const btCollisionObject* object, const btCollisionShape* shape,
                   const btTransform& object_transform, QueryResult& result,
                   const QueryFilter& filter) {
  const float scale = BodyScaleOf(object);
  const int type = shape->getShapeType();
  if (HasOwnRayTest(type)) {
    btVector3 normal;
    PhysicsMaterialRecord* material = nullptr;
    const float t = ShapeRayTest(shape, scale, object_transform, ray_from.getOrigin(),
                                 ray_to.getOrigin(), normal, material);
    // A hit at fraction 0 counts, and an equal fraction does not replace an earlier hit. A miss,
    // or a hit no nearer than the limit, ends at the -2 check below instead of trying the general
    // paths.
    if (t >= 0.0f && t < result.closest_fraction) {
      QueryHit hit;
      hit.fraction = t;
      hit.normal = FromBullet(object_transform.getBasis() * normal);
      hit.point = FromBullet(ray_from.getOrigin().lerp(ray_to.getOrigin(), t));
      hit.shape = shape;
      hit.material = material;
      hit.has_local_info = true;
      hit.child_index = 0;
      result.closest_fraction = result.AddHit(hit);
      return;
    }
    // Hulls, capsules and terrains answer through the general paths below.
    if (t != -2.0f) return;
  }
  if (shape->isConvex()) {
    ConvexPointCast(static_cast<const btConvexShape*>(shape), scale, ray_from, ray_to,
                    object_transform, result);
    return;
  }
  if (shape->isConcave()) {
    ConcaveRayTest(static_cast<const btConcaveShape*>(shape), scale, ray_from, ray_to,
                   object_transform, result);
    return;
  }
  // The last kind tried; a shape that is no engine compound either leaves the result untouched.
  if (const EngineCompoundShape* compound = AsEngineCompound(shape)) {
    CompoundRayTest(*compound, ray_from, ray_to, object, scale, object_transform, result, filter);
  }
}

void ObjectQuerySingle(const btConvexShape* cast_shape, const btTransform& from,
                       const btTransform& to, const btCollisionObject* object,
                       const btCollisionShape* shape, const btTransform& object_transform,
                       QueryResult& result, float allowed_penetration, const QueryFilter& filter) {
  const float scale = BodyScaleOf(object);
  // Written as a negated comparison so that a NaN scale is refused along with zero and negative
  // ones, before any path divides by it or builds a scaled shape.
  if (!(scale > 0.0f)) return;
  if (shape->isConvex()) {
    ConvexSweep(cast_shape, from, to, static_cast<const btConvexShape*>(shape), scale,
                object_transform, result, allowed_penetration);
  } else if (shape->isConcave()) {
    ConcaveSweep(cast_shape, from, to, static_cast<const btConcaveShape*>(shape), scale,
                 object_transform, result, allowed_penetration);
  } else if (const EngineCompoundShape* compound = AsEngineCompound(shape)) {
    CompoundSweep(cast_shape, from, to, *compound, object, scale, object_transform, result,
                  allowed_penetration, filter);
  }
}

}  // namespace tsr
