#include "visual/objects/mesh/draw/gpu_vertex_packing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "visual/model/xob_format.h"

namespace tsr {
namespace {

TEST(GpuVertexPackingTest, VectorsMoveToTenBitFields) {
  struct Case {
    uint32_t file_word;
    uint32_t x10, y10, z10;
  };
  const Case cases[] = {
      // The zero vector: 1023 and 511 halve (rounding up) to 512; z 511 scales to 512.
      {0x7FEFFDFF, 512, 512, 512},
      // A file z of 1022 (+1) scales to 1023; 1023 rounds to 1024 and wraps to 0.
      {1022, 0, 0, 1023},
      {1023, 0, 0, 0},
      {510, 0, 0, 510},
      // x and y of 2046 (+1) halve to 1023; odd values round up.
      {2046u << 21 | 2046u << 10, 1023, 1023, 0},
      {3u << 21 | 5u << 10, 2, 3, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GpuPackVector(c.file_word), c.z10 << 20 | c.y10 << 10 | c.x10) << c.file_word;
  }
  // +Y: x and z at their middle, y at its top.
  EXPECT_EQ(GpuPackVector(XobPackVector(0, 1, 0)), 512u << 20 | 1023u << 10 | 512u);
}

TEST(GpuVertexPackingTest, SkinWeightsSumToAtMost1023) {
  struct Case {
    float w0, w1, w2;
    uint32_t c, a, b;
  };
  const Case cases[] = {
      {1, 0, 0, 1023, 0, 0},
      {1 / 3.0f, 1 / 3.0f, 1 / 3.0f, 341, 341, 341},
      // Rounding makes 1024 or more; a < c and b < c: c gives the excess back.
      {0.5f, 0.25f, 0.25f, 511, 256, 256},
      {0.6f, 0.2f, 0.2001f, 613, 205, 205},
      // a >= c and b < a: a is what is left.
      {0.2001f, 0.6f, 0.2f, 205, 613, 205},
      // a >= c and b >= a: b gives the excess back.
      {0.2f, 0.4005f, 0.4005f, 205, 410, 408},
      // NaN and huge weights from scripts count as nothing.
      {std::numeric_limits<float>::quiet_NaN(), 1e30f, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const MeshSkinWeight record{{0, 1, 2, 3}, {c.w0, c.w1, c.w2}};
    const uint32_t word = PackSkinWeights(record);
    EXPECT_EQ(word >> 20, c.c) << c.w0 << " " << c.w1 << " " << c.w2;
    EXPECT_EQ((word >> 10) & 0x3FF, c.a) << c.w0 << " " << c.w1 << " " << c.w2;
    EXPECT_EQ(word & 0x3FF, c.b) << c.w0 << " " << c.w1 << " " << c.w2;
    EXPECT_LE((word >> 20) + ((word >> 10) & 0x3FF) + (word & 0x3FF), 1023u);
  }
}

}  // namespace
}  // namespace tsr
