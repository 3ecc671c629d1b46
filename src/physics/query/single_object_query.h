#pragma once
// The engine's single-object queries beside the physics library's own: a ray test and a convex
// sweep against one collision object that honour interaction layers (also per compound child),
// the object's uniform scale (from its body record) and per-child transforms supplied from
// outside. Boxes, spheres and planes answer rays in closed form; capsules and hulls through a
// point cast, terrains through their triangles.
//
//   ClosestQueryResult closest;
//   RayTestSingle(from, to, body, body->getCollisionShape(), body->getWorldTransform(),
//                 closest, QueryFilter{&matrix, layers, 0, nullptr});

#include <cstdint>
#include <vector>

#include "physics/materials/physics_material_record.h"
#include "physics/query/layer_matrix.h"
#include "system/math/math_types.h"

class btCollisionObject;
class btCollisionShape;
class btConvexShape;
class btIDebugDraw;
class btTransform;
class btVector3;

namespace tsr {

// Supplies the transform of a compound child in place of the stored one (an animated body's
// geometry where the query says it is).
class btITransformationProvider {
 public:
  virtual ~btITransformationProvider() = default;
  // The transform to use, written into `buffer` and returned; null keeps the stored one.
  virtual const btTransform* GetChildTransform(btTransform& buffer, const btCollisionObject* object,
                                               const btCollisionShape* compound,
                                               int child) const = 0;
};

struct QueryHit {
  float fraction = 1.0f;
  // World space.
  Vector3 normal{0.0f, 0.0f, 0.0f};
  Vector3 point{0.0f, 0.0f, 0.0f};
  // The leaf shape that was hit and its material record (the triangle's when it has one).
  const btCollisionShape* shape = nullptr;
  PhysicsMaterialRecord* material = nullptr;
  // The local shape information: the child index within a compound (or a triangle's part),
  // and the triangle; has_local_info is false until a compound or a triangle fills them.
  bool has_local_info = false;
  int32_t child_index = -1;
  int32_t triangle_index = -1;
};

class QueryResult {
 public:
  virtual ~QueryResult() = default;
  // Returns the fraction later hits must beat.
  virtual float AddHit(const QueryHit& hit) = 0;

  float closest_fraction = 1.0f;
  // Library ray flags: bit 0 filters back faces, bit 1 keeps the unflipped normal.
  uint32_t ray_flags = 0;
};

// Keeps the nearest hit.
class ClosestQueryResult : public QueryResult {
 public:
  float AddHit(const QueryHit& hit) override;
  bool HasHit() const { return has_hit; }

  QueryHit best;
  bool has_hit = false;
};

// Keeps every hit in the order reported.
class AllQueryResult : public QueryResult {
 public:
  float AddHit(const QueryHit& hit) override;

  std::vector<QueryHit> hits;
};

struct QueryFilter {
  // Null: every compound child passes.
  const LayerMatrix* matrix = nullptr;
  uint32_t layers = 0;
  uint32_t include = 0;
  const btITransformationProvider* provider = nullptr;
  btIDebugDraw* debug_drawer = nullptr;
};

// The shape's own ray test: the fraction of the first hit, -1 for a miss, -2 for a shape
// without one. `normal` is in the shape's space.
float ShapeRayTest(const btCollisionShape* shape, float scale, const btTransform& object_transform,
                   const btVector3& from, const btVector3& to, btVector3& normal,
                   PhysicsMaterialRecord*& material);

void RayTestSingle(const btTransform& ray_from, const btTransform& ray_to,
                   const btCollisionObject* object, const btCollisionShape* shape,
                   const btTransform& object_transform, QueryResult& result,
                   const QueryFilter& filter);

// Nothing happens unless the object's scale is above 0.
void ObjectQuerySingle(const btConvexShape* cast_shape, const btTransform& from,
                       const btTransform& to, const btCollisionObject* object,
                       const btCollisionShape* shape, const btTransform& object_transform,
                       QueryResult& result, float allowed_penetration, const QueryFilter& filter);

// The shape's bounds at `transform` with a uniform scale applied.
void ScaledAabb(const btCollisionShape* shape, const btTransform& transform, float scale,
                btVector3& min, btVector3& max);

}  // namespace tsr
