// The engine's single-object queries: the layer test, the closed-form ray tests, scaled bodies,
// the shapes that answer through their general paths, compound children and sweeps.

#include "physics/query/single_object_query.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <memory>

#include "physics/query/compound_shape.h"
#include "physics/query/layer_matrix.h"
#include "physics/query/physics_body_record.h"
#include "physics/query/shape_tag.h"
#include "system/math/math_types.h"

namespace tsr {
namespace {

btTransform At(float x, float y, float z) {
  btTransform t;
  t.setIdentity();
  t.setOrigin(btVector3(x, y, z));
  return t;
}

// A body of one shape at the origin with an engine record (scale, layers).
struct Body {
  explicit Body(btCollisionShape* shape, float scale = 1.0f) : shape(shape) {
    record.scale = scale;
    object.setCollisionShape(shape);
    object.setWorldTransform(At(0, 0, 0));
    AttachBodyRecord(&object, &record);
  }
  ClosestQueryResult Ray(const btVector3& from, const btVector3& to,
                         const QueryFilter& filter = {}) {
    ClosestQueryResult result;
    RayTestSingle(At(from.x(), from.y(), from.z()), At(to.x(), to.y(), to.z()), &object, shape,
                  object.getWorldTransform(), result, filter);
    return result;
  }

  btCollisionShape* shape;
  PhysicsBodyRecord record;
  btCollisionObject object;
};

TEST(LayersInteractTest, TheIncludeMaskOrTheMatrixDecides) {
  LayerMatrix matrix{};
  matrix[0] = 0x2;  // layer 0 meets layer 1
  EXPECT_FALSE(LayersInteract(matrix, 0, 0, 0));
  EXPECT_TRUE(LayersInteract(matrix, 0x6, 0, 0x4));  // no matrix entry is consulted
  EXPECT_FALSE(LayersInteract(matrix, 0x6, 0, 0x1));
  EXPECT_TRUE(LayersInteract(matrix, 0x1, 0x2, 0));
  EXPECT_TRUE(LayersInteract(matrix, 0x2, 0x1, 0));  // the lower mask is walked
  EXPECT_FALSE(LayersInteract(matrix, 0x1, 0x4, 0));
  EXPECT_FALSE(LayersInteract(matrix, 0x1, 0, 0));
}

TEST(RayTestSingleTest, BoxesAndSpheresAnswerInClosedForm) {
  btBoxShape box(btVector3(1, 1, 1));
  Body box_body(&box);
  ClosestQueryResult down = box_body.Ray({0, 5, 0}, {0, -5, 0});
  ASSERT_TRUE(down.HasHit());
  EXPECT_FLOAT_EQ(down.best.fraction, 0.4f);
  EXPECT_FLOAT_EQ(down.best.normal.y, 1.0f);
  EXPECT_FLOAT_EQ(down.best.point.y, 1.0f);
  EXPECT_FALSE(box_body.Ray({3, 5, 0}, {3, -5, 0}).HasHit());
  EXPECT_FALSE(box_body.Ray({0, 5, 0}, {0, 2, 0}).HasHit());  // stops short

  // From inside: fraction 0, the face the ray looks away from least (here -y for a ray up).
  ClosestQueryResult inside = box_body.Ray({0, 0, 0}, {0, 5, 0});
  ASSERT_TRUE(inside.HasHit());
  EXPECT_FLOAT_EQ(inside.best.fraction, 0.0f);
  EXPECT_FLOAT_EQ(inside.best.normal.y, -1.0f);

  btSphereShape sphere(1.0f);
  Body sphere_body(&sphere);
  ClosestQueryResult side = sphere_body.Ray({-5, 0, 0}, {5, 0, 0});
  ASSERT_TRUE(side.HasHit());
  EXPECT_FLOAT_EQ(side.best.fraction, 0.4f);
  EXPECT_FLOAT_EQ(side.best.normal.x, -1.0f);
  // From inside the smaller root is negative: no hit.
  EXPECT_FALSE(sphere_body.Ray({0, 0, 0}, {5, 0, 0}).HasHit());
}

TEST(RayTestSingleTest, TheBodyScaleGrowsTheShape) {
  btBoxShape box(btVector3(1, 1, 1));
  Body scaled_box(&box, 2.0f);
  ClosestQueryResult hit = scaled_box.Ray({0, 5, 0}, {0, -5, 0});
  ASSERT_TRUE(hit.HasHit());
  EXPECT_FLOAT_EQ(hit.best.fraction, 0.3f);
  EXPECT_TRUE(scaled_box.Ray({1.5f, 5, 0}, {1.5f, -5, 0}).HasHit());

  btSphereShape sphere(1.0f);
  Body scaled_sphere(&sphere, 2.0f);
  EXPECT_FLOAT_EQ(scaled_sphere.Ray({0, 5, 0}, {0, -5, 0}).best.fraction, 0.3f);
}

// Hulls, capsules, planes and terrains are hit too (their own test used to answer "no hit").
TEST(RayTestSingleTest, EveryShapeKindCanBeHit) {
  btCapsuleShape capsule(0.5f, 2.0f);  // reaches y = 1.5
  btConvexHullShape hull;
  for (float x : {-1.0f, 1.0f}) {
    for (float y : {-1.0f, 1.0f}) {
      for (float z : {-1.0f, 1.0f}) hull.addPoint(btVector3(x, y, z));
    }
  }
  btStaticPlaneShape plane(btVector3(0, 1, 0), 1.0f);
  const float heights[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  btHeightfieldTerrainShape terrain(3, 3, heights, 1.0f, 0.0f, 2.0f, 1, PHY_FLOAT, false);
  struct Case {
    const char* name;
    btCollisionShape* shape;
    float top;     // where a ray from y = 5 down to y = -5 meets it
    float offset;  // of the ray in x and z
  };
  const Case cases[] = {
      {"capsule", &capsule, 1.5f, 0.0f},
      {"hull", &hull, 1.0f, 0.2f},
      {"plane", &plane, 1.0f, 0.2f},
      {"terrain", &terrain, 0.0f, 0.2f},  // heights are centred on the terrain's middle
  };
  for (const Case& c : cases) {
    Body body(c.shape);
    ClosestQueryResult hit = body.Ray({c.offset, 5, c.offset}, {c.offset, -5, c.offset});
    ASSERT_TRUE(hit.HasHit()) << c.name;
    EXPECT_NEAR(hit.best.point.y, c.top, 0.05f) << c.name;
    EXPECT_NEAR(hit.best.normal.y, 1.0f, 0.01f) << c.name;
  }
}

TEST(RayTestSingleTest, CompoundChildrenAreCulledByLayersAndTaggedWithTheirIndex) {
  btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
  std::unique_ptr<btCollisionShape> compound(NewCompoundShape(false, 3));
  Matrix34 place;
  place.SetIdentity();
  for (int i = 0; i < 3; ++i) {
    place.position = {0, static_cast<float>(i) * 2.0f, 0};
    AddCompoundChild(compound.get(), place, &box, i == 1 ? 0x2u : 0x1u);
  }
  Body body(compound.get());
  LayerMatrix matrix{};
  matrix[0] = 0x1;
  QueryFilter filter{&matrix, 0x1, 0, nullptr, nullptr};

  AllQueryResult all;
  RayTestSingle(At(0, 10, 0), At(0, -10, 0), &body.object, compound.get(),
                body.object.getWorldTransform(), all, filter);
  ASSERT_EQ(all.hits.size(), 2u);  // the child on layer 1 does not meet layer 0
  // In child order, not distance order.
  EXPECT_FLOAT_EQ(all.hits[0].point.y, 0.5f);
  EXPECT_FLOAT_EQ(all.hits[1].point.y, 4.5f);

  filter.matrix = nullptr;
  AllQueryResult every;
  RayTestSingle(At(0, 10, 0), At(0, -10, 0), &body.object, compound.get(),
                body.object.getWorldTransform(), every, filter);
  EXPECT_EQ(every.hits.size(), 3u);
}

// Children's transforms from outside, as an animated body's geometry.
class ShiftedChildren : public btITransformationProvider {
 public:
  const btTransform* GetChildTransform(btTransform& buffer, const btCollisionObject*,
                                       const btCollisionShape*, int) const override {
    buffer = At(5, 0, 0);
    return &buffer;
  }
};

TEST(RayTestSingleTest, AProviderMovesTheChildren) {
  btSphereShape sphere(1.0f);
  std::unique_ptr<btCollisionShape> compound(NewCompoundShape(false, 1));
  Matrix34 place;
  place.SetIdentity();
  AddCompoundChild(compound.get(), place, &sphere, 0x1);
  Body body(compound.get());
  ShiftedChildren provider;
  QueryFilter filter{nullptr, 0, 0, &provider, nullptr};
  EXPECT_FALSE(body.Ray({0, 5, 0}, {0, -5, 0}, filter).HasHit());
  EXPECT_TRUE(body.Ray({5, 5, 0}, {5, -5, 0}, filter).HasHit());
}

TEST(ObjectQuerySingleTest, ASphereSweepStopsAtTheScaledBox) {
  btBoxShape box(btVector3(1, 1, 1));
  btSphereShape probe(0.5f);
  for (float scale : {1.0f, 2.0f}) {
    Body body(&box, scale);
    ClosestQueryResult result;
    ObjectQuerySingle(&probe, At(0, 10, 0), At(0, -10, 0), &body.object, &box,
                      body.object.getWorldTransform(), result, 0.0f, {});
    ASSERT_TRUE(result.HasHit()) << scale;
    // The sphere's centre stops half a unit above the top face.
    EXPECT_NEAR(10.0f - 20.0f * result.best.fraction, scale + 0.5f, 0.05f) << scale;
    EXPECT_NEAR(result.best.normal.y, 1.0f, 0.01f) << scale;
  }
  Body vanished(&box, 0.0f);
  ClosestQueryResult none;
  ObjectQuerySingle(&probe, At(0, 10, 0), At(0, -10, 0), &vanished.object, &box,
                    vanished.object.getWorldTransform(), none, 0.0f, {});
  EXPECT_FALSE(none.HasHit());
}

TEST(ObjectQuerySingleTest, ACompoundSweepSkipsChildrenOfOtherLayers) {
  btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
  std::unique_ptr<btCollisionShape> compound(NewCompoundShape(false, 2));
  Matrix34 place;
  place.SetIdentity();
  place.position = {0, 2, 0};
  AddCompoundChild(compound.get(), place, &box, 0x2);
  place.position = {0, -2, 0};
  AddCompoundChild(compound.get(), place, &box, 0x1);
  Body body(compound.get());
  btSphereShape probe(0.25f);
  LayerMatrix matrix{};
  matrix[0] = 0x1;
  ClosestQueryResult result;
  ObjectQuerySingle(&probe, At(0, 10, 0), At(0, -10, 0), &body.object, compound.get(),
                    body.object.getWorldTransform(), result, 0.0f,
                    QueryFilter{&matrix, 0x1, 0, nullptr, nullptr});
  ASSERT_TRUE(result.HasHit());
  EXPECT_EQ(result.best.child_index, 1);
  EXPECT_NEAR(result.best.point.y, -1.5f, 0.05f);
}

}  // namespace
}  // namespace tsr
