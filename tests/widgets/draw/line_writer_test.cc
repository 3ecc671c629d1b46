/*
 * Gives the short and the long thick-line writer the same input and expects the same vertices from
 * both. Each line, first from a table of awkward shapes and then from seeded random ones, is
 * written into two separate buffers that are compared word by word. The random lines have at most
 * kShortLineSegments segments.
 */
#include "widgets/draw/line_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "widgets/draw/vector_lanes.h"

namespace tsr {
namespace {

// Word by word: colours to the bit, floats to the bit unless both are NaN (which NaN an
// operation gives depends on the order the compiler put its operands in).
::testing::AssertionResult SameVertices(const std::vector<WidgetVertex>& a,
                                        const std::vector<WidgetVertex>& b) {
  constexpr size_t kWords = sizeof(WidgetVertex) / sizeof(uint32_t);
  // Only the size of a bounds the loop, so b must hold at least as many vertices.
  for (size_t v = 0; v < a.size(); ++v) {
    uint32_t wa[kWords];
    uint32_t wb[kWords];
    std::memcpy(wa, &a[v], sizeof wa);
    std::memcpy(wb, &b[v], sizeof wb);
    for (size_t w = 0; w < kWords; ++w) {
      float fa;
      float fb;
      std::memcpy(&fa, &wa[w], sizeof fa);
      std::memcpy(&fb, &wb[w], sizeof fb);
      // Word 2, the colour, gets no NaN allowance: 0xFF80C0FF read as a float is itself a NaN, so
      // a wrong colour could otherwise pass.
      if (wa[w] != wb[w] && !(w != 2 && std::isnan(fa) && std::isnan(fb))) {
        return ::testing::AssertionFailure()
               << "vertex " << v << " word " << w << ": " << fa << " vs " << fb;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The table below fills this by position, so the order of the fields matters.
struct Line {
  std::vector<Vector2> points;
  bool closed;
  float half_width;
  float scale;
  Vector2 offset;
  float uv[2];
};

void ExpectBothWritersAgree(const Line& line) {
  const auto count = static_cast<uint32_t>(line.points.size());
  // Six vertices per segment, and closing adds the segment from last point to first: three points
  // need 12 open, 18 closed. An open line needs at least one point, or the unsigned count - 1
  // wraps.
  const size_t vertices = 6 * (line.closed ? count : count - 1);
  std::vector<WidgetVertex> short_out(vertices);
  std::vector<WidgetVertex> long_out(vertices);
  WriteShortThickLine(short_out.data(), line.points.data(), count, line.closed, 0xFF80C0FFu,
                      line.half_width, line.scale, line.offset, line.uv);
  WriteLongThickLine(long_out.data(), line.points.data(), count, line.closed, 0xFF80C0FFu,
                     line.half_width, line.scale, line.offset, line.uv);
  EXPECT_TRUE(SameVertices(short_out, long_out));
}

TEST(LineWriterTest, ShortLinesAreWrittenAsTheLongWriterWritesThem) {
  if (!lanes::HasWideVectors()) GTEST_SKIP() << "the short writer needs 256-bit vectors";
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // Joints that meet the corner limit, lines that fold back, repeated points (zero-length
  // segments), values that overflow and NaN.
  const Line cases[] = {
      {{{0, 0}, {10, 0}}, false, 1.0f, 1.0f, {0, 0}, {1, 1}},
      {{{0, 0}, {10, 0}}, true, 1.0f, 1.0f, {0, 0}, {1, 1}},
      {{{0, 0}, {10, 0}, {0, 0.01f}}, false, 2.0f, 1.0f, {5, 5}, {1, 1}},
      {{{0, 0}, {10, 0}, {0, 0}, {10, 0}, {0, 0}}, false, 1.5f, 1.0f, {0, 0}, {1, 1}},
      {{{3, 3}, {3, 3}, {3, 3}}, true, 1.0f, 1.0f, {0, 0}, {1, 1}},
      {{{0, 0}, {1e30f, 1e30f}, {-1e30f, 1e30f}}, false, 1.0f, 1e10f, {0, 0}, {1, 1}},
      {{{0, 0}, {kNan, 1}, {2, 2}, {3, 0}}, true, 1.0f, 1.0f, {0, 0}, {1, 1}},
      {{{0, 0}, {4, 0}, {4, 4}}, false, 0.0f, -2.0f, {1, 1}, {kInf, kNan}},
  };
  for (const Line& line : cases) ExpectBothWritersAgree(line);

  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
  std::uniform_real_distribution<float> positive(0.01f, 8.0f);
  for (int round = 0; round < 2000; ++round) {
    Line line;
    line.closed = round % 2 == 1;
    // A closed line has as many segments as points, an open one has one fewer, so it may take one
    // more point.
    const uint32_t most = line.closed ? kShortLineSegments : kShortLineSegments + 1;
    // Halving the round gives open and closed lines the same run of counts, starting at 2: rounds
    // 0 and 1 both use two points.
    const uint32_t count = 2 + static_cast<uint32_t>(round / 2) % (most - 1);
    for (uint32_t k = 0; k < count; ++k)
      line.points.push_back({coordinate(random), coordinate(random)});
    line.half_width = positive(random);
    line.scale = positive(random);
    line.offset = {coordinate(random), coordinate(random)};
    line.uv[0] = positive(random);
    line.uv[1] = positive(random);
    SCOPED_TRACE(round);
    ExpectBothWritersAgree(line);
  }
}

}  // namespace
}  // namespace tsr
