// Water bodies: the point test at the surface and in an entity's frame, the grid that lists
// bodies by x column and minimum z, the world's registration from an entity's mesh, and the
// lowering of terrain cells under water.

#include "visual/world/water_body.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "entity_runtime/entities/entity.h"
#include "visual/materials/material.h"
#include "visual/objects/mesh/mesh_lod.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/world/terrain_tile.h"
#include "visual/world/water_body_registry.h"
#include "visual/world/water_grid.h"
#include "visual/world/world_visual_record.h"

namespace tsr {
namespace {

std::unique_ptr<WaterBodyBase> Body(const Aabb& bounds) {
  auto body = std::make_unique<WaterBodyGeometry>(nullptr);
  body->SetWaterMaterial(bounds, nullptr);
  return body;
}

// The bodies listed in the grid's column `key`, entry by entry, each entry head first.
std::vector<std::vector<const WaterBodyBase*>> ColumnBodies(const WaterGrid& grid, int32_t key) {
  std::vector<std::vector<const WaterBodyBase*>> entries;
  const int32_t index = grid.FindColumn(key);
  if (index < 0) return entries;
  for (const WaterGridEntry& entry : grid.GetColumns()[static_cast<uint32_t>(index)].entries) {
    auto& bodies = entries.emplace_back();
    for (const WaterGridNode* node = &entry.head; node != nullptr; node = node->next) {
      bodies.push_back(node->body);
    }
  }
  return entries;
}

// A counted mesh of `lods` levels of detail with one geometry each, a flat square of half size
// `half` at y = 0 to 1.
RefPtr<MeshObject> WaterMesh(uint32_t lods, float half) {
  RefPtr<MeshObject> mesh(new MeshObject);
  const std::vector<uint32_t> geoms(lods, 1);
  mesh->AllocateLODs(geoms, 1, 0, 0);
  mesh->SetBounds({{-half, 0.0f, -half}, {half, 1.0f, half}}, half * 1.5f);
  return mesh;
}

RefPtr<Material> AnyMaterial() {
  return RefPtr<Material>(new Material(nullptr, nullptr, {}));
}

TEST(WaterBodyTest, APointIsInsideStrictlyWithinTheBoxAndBelowTheSurface) {
  const std::unique_ptr<WaterBodyBase> body = Body({{0.0f, -5.0f, 0.0f}, {10.0f, 2.0f, 10.0f}});
  EXPECT_EQ(body->GetSurfaceHeight(), 2.0f);
  const struct {
    Vector3 point;
    float y;
    bool inside;
  } cases[] = {
      {{5.0f, 0.0f, 5.0f}, 1.9f, true},   {{5.0f, 0.0f, 5.0f}, 2.0f, false},
      {{0.0f, 0.0f, 5.0f}, 0.0f, false},  {{5.0f, 0.0f, 10.0f}, 0.0f, false},
      {{11.0f, 0.0f, 5.0f}, 0.0f, false}, {{5.0f, 0.0f, 5.0f}, -50.0f, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(body->ContainsPoint(c.point, c.y), c.inside)
        << c.point.x << " " << c.y << " " << c.point.z;
  }
}

TEST(WaterBodyTest, APlaneBodyAlsoTestsThePointInTheEntitysFrameAgainstItsMesh) {
  // A 2 × 2 square turned 45 degrees about y: its world box reaches √2 from the centre, but the
  // box's corners lie outside the square.
  RefPtr<MeshObject> mesh = WaterMesh(1, 1.0f);
  Entity* entity = new Entity();
  Matrix34 frame;
  frame.SetIdentity();
  frame.axes.FromAngles(0.78539816f, 0.0f, 0.0f);
  frame.position = {100.0f, 0.0f, 100.0f};
  entity->SetWorldTransformFromMatrix(frame, false);
  entity->SetVObject(mesh.Get(), nullptr, 0);
  WaterBodyPlane plane(entity);
  plane.SetWaterMaterial({{98.5f, 0.0f, 98.5f}, {101.5f, 1.0f, 101.5f}}, nullptr);
  EXPECT_TRUE(plane.ContainsPoint({100.2f, 0.0f, 100.2f}, 0.5f));
  EXPECT_FALSE(plane.ContainsPoint({101.3f, 0.0f, 101.3f}, 0.5f));  // in the box, off the mesh
  entity->Delete();
  // The body holds its entity weakly: once gone, the box alone decides.
  EXPECT_EQ(plane.GetEntity(), nullptr);
  EXPECT_TRUE(plane.ContainsPoint({101.3f, 0.0f, 101.3f}, 0.5f));
}

TEST(WaterGridTest, BodiesWithTheSameMinimumZShareAnEntryUntilTheLastGoes) {
  WaterGrid grid(64.0f);
  const auto a = Body({{0.0f, 0.0f, 5.0f}, {10.0f, 1.0f, 9.0f}});
  const auto b = Body({{20.0f, 0.0f, 5.0f}, {30.0f, 1.0f, 25.0f}});
  const auto c = Body({{40.0f, 0.0f, 5.0f}, {50.0f, 1.0f, 7.0f}});
  const auto d = Body({{1.0f, 0.0f, -3.0f}, {2.0f, 1.0f, 0.0f}});
  for (WaterBodyBase* body : {a.get(), b.get(), c.get(), d.get()}) grid.Insert(body);
  using Entries = std::vector<std::vector<const WaterBodyBase*>>;
  EXPECT_EQ(ColumnBodies(grid, 0), (Entries{{d.get()}, {c.get(), b.get(), a.get()}}));
  EXPECT_EQ(grid.GetColumns()[0].max_depth_extent, 20.0f);

  grid.Remove(c.get());  // the head: it takes its follower's place
  EXPECT_EQ(ColumnBodies(grid, 0), (Entries{{d.get()}, {b.get(), a.get()}}));
  grid.Remove(a.get());  // an inner node
  EXPECT_EQ(ColumnBodies(grid, 0), (Entries{{d.get()}, {b.get()}}));
  grid.Remove(b.get());
  EXPECT_EQ(ColumnBodies(grid, 0), (Entries{{d.get()}}));
  EXPECT_EQ(grid.GetColumns()[0].max_depth_extent, 3.0f);
  grid.Remove(d.get());
  EXPECT_EQ(grid.FindColumn(0), -1);
  EXPECT_TRUE(grid.GetColumns().IsEmpty());
}

TEST(WaterGridTest, ABodyIsListedInEveryColumnItReaches) {
  WaterGrid grid(64.0f);
  const auto wide = Body({{-10.0f, 0.0f, 0.0f}, {100.0f, 1.0f, 4.0f}});
  const auto narrow = Body({{70.0f, 0.0f, 2.0f}, {80.0f, 1.0f, 3.0f}});
  grid.Insert(wide.get());
  grid.Insert(narrow.get());
  ASSERT_EQ(grid.GetColumns().Count(), 3u);
  for (int32_t key : {-1, 0, 1}) EXPECT_EQ(ColumnBodies(grid, key).front().front(), wide.get());
  EXPECT_EQ(ColumnBodies(grid, 1).size(), 2u);
  grid.Remove(wide.get());
  ASSERT_EQ(grid.GetColumns().Count(), 1u);
  EXPECT_EQ(grid.GetColumns()[0].key, 1);
  EXPECT_EQ(grid.GetColumns()[0].max_depth_extent, 1.0f);
  // Absurd bounds ask for no more columns than the key range holds.
  const auto endless = Body({{-1e30f, 0.0f, 0.0f}, {-1e29f, 1.0f, 1.0f}});
  grid.Insert(endless.get());
  EXPECT_EQ(grid.GetColumns().Count(), 2u);
  grid.Remove(endless.get());
  grid.Remove(narrow.get());
  EXPECT_TRUE(grid.GetColumns().IsEmpty());
}

TEST(WaterGridTest, ClampWaterCellsLowersTheCellsUnderTheBox) {
  const struct {
    Aabb bounds;
    float answer;
    std::vector<float> cells;  // 2 × 2 cells of 32 texels, row by row
  } cases[] = {
      {{{10.0f, 0.0f, 10.0f}, {40.0f, 1.0f, 20.0f}}, 40.0f, {0.1f, 0.1f, 5.0f, 5.0f}},
      {{{40.0f, 0.0f, 40.0f}, {500.0f, 1.0f, 500.0f}}, 63.99f, {5.0f, 5.0f, 5.0f, 0.1f}},
      {{{63.0f, 0.0f, 0.0f}, {70.0f, 1.0f, 10.0f}}, 63.0f, {5.0f, 5.0f, 5.0f, 5.0f}},
      {{{-20.0f, 0.0f, -20.0f}, {0.0f, 1.0f, 10.0f}}, 0.0f, {5.0f, 5.0f, 5.0f, 5.0f}},
  };
  for (const auto& c : cases) {
    TerrainTile tile;
    tile.Reset(64, 64, 5.0f);
    EXPECT_FLOAT_EQ(ClampWaterCells(tile, c.bounds, 0.1f), c.answer);
    EXPECT_EQ(std::vector<float>(tile.cells.begin(), tile.cells.end()), c.cells);
  }
}

TEST(WorldVisualRecordTest, RegisteringMakesOneBodyPerEntityFromItsMesh) {
  WorldVisualRecord record;
  auto tile = std::make_unique<TerrainTile>();
  tile->Reset(64, 64, 5.0f);
  record.terrain_tiles.Push(std::move(tile));
  RefPtr<MeshObject> mesh = WaterMesh(1, 4.0f);
  Entity* entity = new Entity();
  Matrix34 frame;
  frame.SetIdentity();
  frame.position = {10.0f, 3.0f, 10.0f};
  entity->SetWorldTransformFromMatrix(frame, false);
  entity->SetVObject(mesh.Get(), nullptr, 0);

  record.RegisterWaterBody(entity, AnyMaterial(), true);
  ASSERT_EQ(record.water.GetBodies().Count(), 1u);
  const WaterBodyBase* body = record.water.FindBody(entity);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->GetKind(), WaterBodyBase::kPlane);
  EXPECT_EQ(body->GetSurfaceHeight(), 4.0f);
  EXPECT_EQ(body->GetBounds().min.x, 6.0f);
  EXPECT_EQ(record.terrain_tiles[0]->cells[0], 0.1f);
  EXPECT_EQ(record.terrain_tiles[0]->cells[3], 5.0f);
  EXPECT_EQ(record.water.GetGrid().GetColumns().Count(), 1u);

  // Again: the body is replaced, not added.
  record.RegisterWaterBody(entity, AnyMaterial(), false);
  ASSERT_EQ(record.water.GetBodies().Count(), 1u);
  EXPECT_EQ(record.water.FindBody(entity)->GetKind(), WaterBodyBase::kGeometry);

  // Without a material, or with a mesh of two levels of detail, only the old body goes.
  record.RegisterWaterBody(entity, nullptr, true);
  EXPECT_EQ(record.water.GetBodies().Count(), 0u);
  record.RegisterWaterBody(entity, AnyMaterial(), true);
  RefPtr<MeshObject> detailed = WaterMesh(2, 4.0f);
  entity->SetVObject(detailed.Get(), nullptr, 0);
  record.RegisterWaterBody(entity, AnyMaterial(), true);
  EXPECT_EQ(record.water.GetBodies().Count(), 0u);
  EXPECT_TRUE(record.water.GetGrid().GetColumns().IsEmpty());

  entity->SetVObject(mesh.Get(), nullptr, 0);
  record.RegisterWaterBody(entity, AnyMaterial(), true);
  record.RemoveWaterBody(entity);
  EXPECT_EQ(record.water.GetBodies().Count(), 0u);
  entity->Delete();
}

}  // namespace
}  // namespace tsr
