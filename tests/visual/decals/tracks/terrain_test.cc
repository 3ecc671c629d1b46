// The terrain record decals lie on: sample positions over the renderer's height field and the
// cell range that keeps readers inside the samples the field holds.

#include "visual/decals/tracks/terrain.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "visual/render/occlusion/terrain_height_field.h"

namespace tsr {
namespace {

TEST(TerrainTest, SamplesStandOneHeightStepAboveTheDrawnSurface) {
  TerrainHeightField field;
  field.Reset(3, 2, 2.0f, 0);
  field.heights[1 * 3 + 2] = 10;
  field.height_scale = 0.25f;
  field.origin = {0.0f, 5.0f, 0.0f};
  const Terrain terrain(field, nullptr);
  EXPECT_EQ(terrain.RowPitch(), 3u);
  EXPECT_FLOAT_EQ(terrain.InvCellSize(), 0.5f);
  const Vector3 sample = terrain.SamplePosition(2, 1);
  EXPECT_FLOAT_EQ(sample.x, 4.0f);
  EXPECT_FLOAT_EQ(sample.y, (10.0f + 1.0f) * 0.25f + 5.0f);
  EXPECT_FLOAT_EQ(sample.z, 2.0f);
}

TEST(TerrainTest, TheCellRangeStaysWithinTheCellsTheFieldHolds) {
  const struct {
    uint32_t width, height;  // samples
    TerrainCellRange set;
    TerrainCellRange expected;
  } cases[] = {
      {5, 4, {0, INT32_MAX, 0, INT32_MAX}, {0, 4, 0, 3}},
      {5, 4, {-3, 2, 1, 9}, {0, 2, 1, 3}},
      {1, 4, {0, 9, 0, 9}, {0, 0, 0, 0}},  // one column of samples: no cells
      {0, 0, {0, 9, 0, 9}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    TerrainHeightField field;
    field.Reset(c.width, c.height, 1.0f, 0);
    Terrain terrain(field, nullptr);
    terrain.SetCellRange(c.set);
    const TerrainCellRange range = terrain.GetCellRange();
    EXPECT_EQ(range.min_x, c.expected.min_x) << c.width << "x" << c.height;
    EXPECT_EQ(range.max_x, c.expected.max_x) << c.width << "x" << c.height;
    EXPECT_EQ(range.min_z, c.expected.min_z) << c.width << "x" << c.height;
    EXPECT_EQ(range.max_z, c.expected.max_z) << c.width << "x" << c.height;
  }

  // A field emptied after the range was set leaves no cells to read.
  TerrainHeightField field;
  field.Reset(5, 4, 1.0f, 0);
  const Terrain terrain(field, nullptr);
  field.heights.Clear();
  EXPECT_TRUE(terrain.GetCellRange().IsEmpty());
}

}  // namespace
}  // namespace tsr
