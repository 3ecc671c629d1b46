// Depth-tested triangles and lines in the software renderer's bound target.

#include "platform/render/software_rasterizer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/software_renderer.h"
#include "support/checks/pixels.h"

namespace tsr {
namespace {

using test::PixelAt;

class SoftwareRasterizerTest : public ::testing::Test {
 protected:
  SoftwareRasterizerTest() {
    renderer_.AddOutput(32, 32);
    renderer_.SetRenderTarget(0, kBackBufferTarget);
    const uint32_t black = 0xFF000000;
    renderer_.Clear(0, kClearColor | kClearDepth, &black, nullptr);
  }
  SoftwareRenderer renderer_;
};

TEST_F(SoftwareRasterizerTest, TheNearerSurfaceWinsWhateverTheOrder) {
  const RasterVertex near[3] = {{0, 0, 0.2f, 0xFFFF0000}, {32, 0, 0.2f, 0}, {0, 32, 0.2f, 0}};
  const RasterVertex far[3] = {{0, 0, 0.8f, 0xFF00FF00}, {32, 0, 0.8f, 0}, {32, 32, 0.8f, 0}};
  ASSERT_TRUE(renderer_.DrawTriangles(near, 3));
  ASSERT_TRUE(renderer_.DrawTriangles(far, 3));
  const RasterVertex line[2] = {{0, 30.5f, 0.5f, 0xFF0000FF}, {31, 30.5f, 0.5f, 0}};
  ASSERT_TRUE(renderer_.DrawLines(line, 2));
  auto copy = renderer_.CopyRenderTarget(true);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(PixelAt(*copy, 4, 4), 0xFFFF0000u);    // both cover it: the near one
  EXPECT_EQ(PixelAt(*copy, 28, 12), 0xFF00FF00u);  // only the far one
  EXPECT_EQ(PixelAt(*copy, 2, 26), 0xFFFF0000u);   // only the near one
  EXPECT_EQ(PixelAt(*copy, 16, 30), 0xFF0000FFu);  // the line over the far triangle's corner
}

TEST_F(SoftwareRasterizerTest, WhatLiesOutsideOrIsNotFiniteIsClippedAway) {
  const float nan = std::nanf("");
  const RasterVertex huge[3] = {
      {-1e30f, -1e30f, 0.5f, 0xFFFFFFFF}, {1e30f, -1e30f, 0.5f, 0}, {0, 1e30f, 0.5f, 0}};
  const RasterVertex broken[3] = {{nan, 0, 0.1f, 0xFFFF00FF}, {5, 5, 0.1f, 0}, {0, 5, 0.1f, 0}};
  const RasterVertex long_line[2] = {{-1e9f, 10.5f, 0.1f, 0xFF00FFFF}, {1e9f, 10.5f, 0.1f, 0}};
  EXPECT_TRUE(renderer_.DrawTriangles(broken, 3));
  EXPECT_TRUE(renderer_.DrawTriangles(huge, 2));  // not a whole triangle: nothing
  EXPECT_TRUE(renderer_.DrawLines(long_line, 2));
  auto copy = renderer_.CopyRenderTarget(true);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(PixelAt(*copy, 2, 4), 0xFF000000u);
  EXPECT_EQ(PixelAt(*copy, 20, 20), 0xFF000000u);
  SoftwareRenderer unbound;
  EXPECT_FALSE(unbound.DrawTriangles(huge, 3));
}

TEST_F(SoftwareRasterizerTest, BlendedTrianglesLayOverNearerSurfacesByAlphaWithoutWritingDepth) {
  // A red floor at depth 0.5 over the left half, nothing (far) on the right.
  const RasterVertex floor[3] = {{0, 0, 0.5f, 0xFFFF0000}, {16, 0, 0.5f, 0}, {0, 64, 0.5f, 0}};
  ASSERT_TRUE(renderer_.DrawTriangles(floor, 3));
  // Half-transparent blue slightly in front of the floor, across the whole target.
  const RasterVertex decal[6] = {{0, 0, 0.49f, 0x800000FF},  {32, 0, 0.49f, 0},  {0, 32, 0.49f, 0},
                                 {32, 0, 0.49f, 0x800000FF}, {32, 32, 0.49f, 0}, {0, 32, 0.49f, 0}};
  ASSERT_TRUE(renderer_.DrawBlendedTriangles(decal, 6));
  // Behind the floor: hidden there.
  const RasterVertex behind[3] = {{0, 0, 0.9f, 0xFF00FF00}, {8, 0, 0.9f, 0}, {0, 8, 0.9f, 0}};
  ASSERT_TRUE(renderer_.DrawBlendedTriangles(behind, 3));
  // Depth was left alone: an opaque green at 0.495 still wins over the floor, under the decal.
  const RasterVertex green[3] = {{0, 0, 0.495f, 0xFF00FF00}, {4, 0, 0.495f, 0}, {0, 4, 0.495f, 0}};
  ASSERT_TRUE(renderer_.DrawTriangles(green, 3));
  auto copy = renderer_.CopyRenderTarget(true);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(PixelAt(*copy, 4, 8), 0xFF7F0080u);    // red floor, half blue over it
  EXPECT_EQ(PixelAt(*copy, 2, 5), 0xFF7F0080u);    // the green behind the floor left it alone
  EXPECT_EQ(PixelAt(*copy, 28, 28), 0xFF000080u);  // black, half blue over it
  EXPECT_EQ(PixelAt(*copy, 1, 1), 0xFF00FF00u);
}

}  // namespace
}  // namespace tsr
