// Variants of a model's collision geometry for a body's residual placement matrix: entries
// carried through the matrix, stretches as uniform shape scales, one variant per matrix while
// bodies hold it.

#include "physics/geometry/collision_geometry.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "physics/settings/physics_settings.h"

namespace tsr {
namespace {

class CollisionGeometryTest : public ::testing::Test {
 protected:
  CollisionGeometryTest() { PhysicsSettings::Set(&settings_); }
  ~CollisionGeometryTest() override { PhysicsSettings::Set(nullptr); }

  // Boxes with edges 2, entry i at height 3i.
  RefPtr<CollisionGeometry> Boxes(size_t count) {
    std::vector<CollisionGeometryEntry> entries(count);
    for (size_t i = 0; i < count; ++i) {
      entries[i].name = "box" + std::to_string(i);
      entries[i].transform.SetIdentity();
      entries[i].transform.position = {0, 3.0f * static_cast<float>(i), 0};
      entries[i].shape = settings_.CreateBoxShape({2, 2, 2});
    }
    return CollisionGeometry::Create(std::move(entries));
  }

  PhysicsSettings settings_{4};
};

Matrix33 Diagonal(float x, float y, float z) {
  Matrix33 m;
  m.SetDiagonal(x, y, z);
  return m;
}

TEST_F(CollisionGeometryTest, ARotationCarriesThePlacementsAndSharesTheShapes) {
  RefPtr<CollisionGeometry> geometry = Boxes(2);
  EXPECT_EQ(geometry->GetVariant(Diagonal(1, 1, 1)), geometry);

  // A quarter turn about x: up goes to forward.
  const Matrix33 turn{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
  RefPtr<CollisionGeometry> variant = geometry->GetVariant(turn);
  ASSERT_TRUE(variant);
  ASSERT_NE(variant, geometry);
  ASSERT_EQ(variant->GetGeometryCount(), 2u);
  const CollisionGeometryEntry& moved = variant->GetEntry(1);
  EXPECT_EQ(moved.name, "box1");
  EXPECT_EQ(moved.shape, geometry->GetEntry(1).shape);
  EXPECT_FLOAT_EQ(moved.transform.position.z, 3.0f);
  EXPECT_NEAR(moved.transform.position.y, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(moved.transform.axes.up.z, 1.0f);
  EXPECT_EQ(geometry->GetVariant(turn), variant);  // kept while held

  // Once no body holds it, the next request makes a new one.
  variant.Release();
  RefPtr<CollisionGeometry> again = geometry->GetVariant(turn);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->GetEntry(1).shape, geometry->GetEntry(1).shape);
}

TEST_F(CollisionGeometryTest, AStretchScalesTheShapesAndTheirPlaces) {
  RefPtr<CollisionGeometry> geometry = Boxes(2);
  RefPtr<CollisionGeometry> variant = geometry->GetVariant(Diagonal(2, 2, 2));
  ASSERT_TRUE(variant);
  const CollisionGeometryEntry& scaled = variant->GetEntry(1);
  EXPECT_NE(scaled.shape, geometry->GetEntry(1).shape);
  EXPECT_FLOAT_EQ(scaled.transform.position.y, 6.0f);
  EXPECT_FLOAT_EQ(scaled.transform.axes.up.y, 1.0f);
  btVector3 min;
  btVector3 max;
  variant->GetPrebuiltShape()->getAabb(btTransform::getIdentity(), min, max);
  EXPECT_NEAR(max.y(), 8.0f, 0.1f);  // the upper box, 2 wide, at 6
  // The source still owns its own shapes, and the variant its copies: both go cleanly.
  geometry.Release();
  EXPECT_EQ(variant->GetEntry(0).name, "box0");
}

TEST_F(CollisionGeometryTest, AShapeTheLibraryCannotScaleGivesNoVariant) {
  std::vector<CollisionGeometryEntry> entries(1);
  entries[0].name = "ground";
  entries[0].transform.SetIdentity();
  entries[0].shape = new btStaticPlaneShape(btVector3(0, 1, 0), 0);
  RefPtr<CollisionGeometry> geometry = CollisionGeometry::Create(std::move(entries));
  EXPECT_FALSE(geometry->GetVariant(Diagonal(2, 2, 2)));
  const Matrix33 turn{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
  EXPECT_TRUE(geometry->GetVariant(turn));  // a turn needs no scaling
}

}  // namespace
}  // namespace tsr
