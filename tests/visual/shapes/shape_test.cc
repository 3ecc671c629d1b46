// Debug shapes: the cached meshes and their keys, the manager's cap with ONCE and NOINSERT,
// slot reuse, refused sizes, arrows and transforms.

#include "visual/shapes/shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "visual/shapes/shape_manager.h"

namespace tsr {
namespace {

TEST(ShapeMeshTest, SegmentCountsAndSizesFollowTheRadius) {
  ShapeManager manager;
  const struct {
    float radius;
    uint32_t segments, vertices, indices;
  } spheres[] = {{0.1f, 8, 81, 384}, {1.0f, 12, 169, 864}, {10.0f, 32, 1089, 6144}};
  for (const auto& c : spheres) {
    EXPECT_EQ(SphereSegments(c.radius), c.segments) << c.radius;
    RefPtr<ShapeMesh> mesh = manager.GetSphereMesh(c.radius);
    EXPECT_EQ(mesh->GetVertexCount(), c.vertices);
    EXPECT_EQ(mesh->GetIndexCount(), c.indices);
    EXPECT_EQ(manager.GetSphereMesh(c.radius).Get(), mesh.Get());  // cached
  }
  RefPtr<ShapeMesh> cylinder = manager.GetCylinderMesh(2.0f, 1.0f, true);
  EXPECT_EQ(CylinderSegments(2.0f), 24u);
  // A radius that is no number, or none at all, gets the fewest segments; an infinite one the most.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(SphereSegments(nan), 8u);
  EXPECT_EQ(CylinderSegments(nan), 8u);
  EXPECT_EQ(SphereSegments(-inf), 8u);
  EXPECT_EQ(CylinderSegments(inf), 24u);
  EXPECT_EQ(cylinder->GetVertexCount(), 50u);
  EXPECT_EQ(cylinder->GetIndexCount(), 288u);
  for (uint16_t index : cylinder->indices) ASSERT_LT(index, 50);
}

TEST(ShapeMeshTest, PointedCapsMoveTheRingsInAndKeepTheirOwnKey) {
  ShapeManager manager;
  // Height equal to the radius: the rings sit at half the half height.
  RefPtr<ShapeMesh> pointed = manager.GetCylinderMesh(1.0f, 1.0f, false);
  EXPECT_FLOAT_EQ(pointed->vertices[0].y, -0.25f);
  EXPECT_FLOAT_EQ(pointed->vertices[24].y, -0.5f);  // the cap centre
  // Radius 0: all height; the key must not wrap onto the flat one.
  EXPECT_NE(CylinderKey(0.0f, 1.0f, false), CylinderKey(0.0f, 1.0f, true));
  EXPECT_EQ(CylinderKey(0.0f, 1.0f, false) >> 16, 65535u);
  EXPECT_EQ(CylinderKey(0.0f, 0.0f, false), 8u);
  EXPECT_NE(manager.GetCylinderMesh(0.0f, 1.0f, false).Get(),
            manager.GetCylinderMesh(0.0f, 1.0f, true).Get());
}

TEST(ShapeManagerTest, TheCapHoldsWithOncePlaceholdersAndUncountedNoInsertShapes) {
  ShapeManager manager(3, 2);
  std::vector<RefPtr<Shape>> kept;
  uint32_t told = 0;
  manager.SetListener([&told](Shape&) { ++told; });
  for (int i = 0; i < 3; ++i) {
    kept.push_back(Shape::CreateBox({0, 0, 0}, {1, 1, 1}, 0, 0, &manager));
    ASSERT_TRUE(kept.back());
  }
  EXPECT_EQ(manager.GetCapacity(), 4u);  // doubled once
  EXPECT_FALSE(Shape::CreateBox({0, 0, 0}, {1, 1, 1}, 0, 0, &manager));
  EXPECT_EQ(Shape::CreateBox({0, 0, 0}, {1, 1, 1}, 0, kShapeOnce, &manager).Get(),
            manager.GetPlaceholder());
  RefPtr<Shape> loose = Shape::CreateLine({0, 0, 0}, {1, 0, 0}, 0, kShapeNoInsert, &manager);
  ASSERT_TRUE(loose);
  EXPECT_EQ(loose->GetSlot(), -1);
  EXPECT_EQ(loose->GetFlags() & kShapeNoInsert, 0u);
  EXPECT_EQ(manager.GetCount(), 3u);
  EXPECT_EQ(told, 3u);

  const int32_t freed = kept[1]->GetSlot();
  kept[1] = nullptr;  // the last reference unregisters it
  EXPECT_EQ(manager.GetCount(), 2u);
  RefPtr<Shape> once = Shape::CreateBox({0, 0, 0}, {1, 1, 1}, 0, kShapeOnce, &manager);
  ASSERT_NE(once.Get(), manager.GetPlaceholder());
  EXPECT_EQ(once->GetSlot(), freed);
  once = nullptr;  // the table keeps a ONCE shape until it is drawn
  EXPECT_EQ(manager.Snapshot().size(), 3u);
  manager.RemoveOnceShapes();
  EXPECT_EQ(manager.GetCount(), 2u);
}

// The listener runs code of its own while the manager is making a shape: here it makes more
// shapes (growing the slot table under it) and drops one from the table.
TEST(ShapeManagerTest, AListenerThatMakesAndRemovesShapesLeavesTheTableWhole) {
  ShapeManager manager(kDefaultShapeLimit, 1);
  std::vector<RefPtr<Shape>> made_by_listener;
  int calls = 0;
  manager.SetListener([&](Shape& shape) {
    const int call = ++calls;
    if (call <= 6) {
      made_by_listener.push_back(Shape::CreateLine({0, 0, 0}, {1, 1, 1}, 0, 0, &manager));
    }
    if (call == 3) manager.Remove(&shape);
  });
  RefPtr<Shape> first = Shape::CreateBox({0, 0, 0}, {1, 1, 1}, 0, 0, &manager);
  ASSERT_TRUE(first);
  ASSERT_EQ(made_by_listener.size(), 6u);
  EXPECT_GE(manager.GetCapacity(), 6u);
  EXPECT_EQ(manager.GetCount(), 6u);  // seven made, one removed while it was being made
  std::vector<RefPtr<Shape>> live = manager.Snapshot();
  EXPECT_EQ(live.size(), manager.GetCount());
  for (const RefPtr<Shape>& shape : live) EXPECT_EQ(shape->GetManager(), &manager);
  live.clear();
  made_by_listener.clear();
  first = nullptr;
  EXPECT_EQ(manager.GetCount(), 0u);
}

TEST(ShapeTest, NegativeOrNonFiniteSizesGiveNoShape) {
  ShapeManager manager;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::nanf("");
  EXPECT_FALSE(Shape::CreateBox({1, 0, 0}, {0, 1, 1}, 0, 0, &manager));
  EXPECT_FALSE(Shape::CreateBox({0, 0, 0}, {inf, 1, 1}, 0, 0, &manager));
  EXPECT_FALSE(Shape::CreateSphere({0, 0, 0}, {1, -1, 1}, 0, 0, &manager));
  EXPECT_FALSE(Shape::CreateSphere({0, 0, 0}, {nan, 1, 1}, 0, 0, &manager));
  EXPECT_FALSE(Shape::CreateCylinder({0, 0, 0}, -1.0f, 1.0f, true, 0, 0, &manager));
  EXPECT_FALSE(Shape::CreateCylinder({0, 0, 0}, 1.0f, inf, false, 0, 0, &manager));
  EXPECT_FALSE(Shape::CreateArrow({0, 0, 0}, {1, 0, 0}, nan, 0, 0, &manager));
  EXPECT_FALSE(Shape::CreateDiamond({0, 0, 0}, {-1, 1, 1}, 0, 0, &manager));
  EXPECT_FALSE(Shape::CreateBox({0, 0, 0}, {1, 1, 1}, 0, 0, nullptr));  // no default manager
  EXPECT_EQ(manager.GetCount(), 0u);
}

TEST(ShapeTest, ShapesCarryTheirPointsBoundsAndColours) {
  ShapeManager manager;
  RefPtr<Shape> sphere =
      Shape::CreateSphere({1, 2, 3}, {0.5f, 2.0f, 1.0f}, 0xFF0000FF, kShapeWireframe, &manager);
  ASSERT_TRUE(sphere);
  EXPECT_EQ(sphere->GetType(), ShapeType::kIndexedMesh);
  EXPECT_EQ(sphere->GetMesh(), manager.GetSphereMesh(2.0f).Get());
  EXPECT_EQ(sphere->GetWireColor(), 0xFF0000FFu);
  EXPECT_EQ(sphere->GetTransform().position.z, 3.0f);
  EXPECT_EQ(sphere->GetMin().y, -2.0f);

  RefPtr<Shape> arrow = Shape::CreateArrow({1, 1, 1}, {1, 1, 1}, 0.5f, 0xFFFFFFFF, 0, &manager);
  ASSERT_TRUE(arrow);
  ASSERT_EQ(arrow->GetPoints().size(), 6u);
  for (const Vector3& p : arrow->GetPoints()) EXPECT_TRUE(std::isfinite(p.x + p.y + p.z));
  RefPtr<Shape> pyramid = Shape::CreatePyramid({0, 0, 0}, {2, 2, 2}, 0, 0, &manager);
  ASSERT_EQ(pyramid->GetPoints().size(), 18u);
  EXPECT_EQ(pyramid->GetPoints()[0].y, 2.0f);  // the apex first
  EXPECT_EQ(Shape::CreateDiamond({0, 0, 0}, {2, 2, 2}, 0, 0, &manager)->GetPoints().size(), 24u);

  EXPECT_NE(arrow->GetFlags() & kShapeIdentityTransform, 0u);
  Matrix34 moved;
  moved.SetIdentity();
  moved.position = {0, 1, 0};
  arrow->SetTransform(moved);
  EXPECT_EQ(arrow->GetFlags() & kShapeIdentityTransform, 0u);
  moved.SetIdentity();
  arrow->SetTransform(moved);
  EXPECT_NE(arrow->GetFlags() & kShapeIdentityTransform, 0u);
}

}  // namespace
}  // namespace tsr
