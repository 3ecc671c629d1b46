#include "widgets/draw/line_writer.h"

#include <cmath>
#include <type_traits>

#include "widgets/draw/draw_context.h"
#include "widgets/draw/vector_lanes.h"

namespace tsr {
namespace {

using lanes::Double2;
using lanes::Float4;
using lanes::HasWideVectors;
using lanes::Int4;
using lanes::Load4;
using lanes::Sqrt2;
using lanes::Sqrt4;
using lanes::Store4;
using lanes::StoreHalves;

// The helpers below divide by 1 where nothing is to be divided: exact, and no branch in the
// line writer's loops.
Vector2 NormalisedOrZero(Vector2 v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y);
  const float divisor = length > 0.0f ? length : 1.0f;
  const Float4 q = Float4{v.x, v.y, 1.0f, 1.0f} / Float4{divisor, divisor, 1.0f, 1.0f};
  return {q[0], q[1]};
}

// The numbers of a thick line, one array per kind, so that four segments or points are worked
// out at once. Beyond the last real entry the lanes carry zeros and are never stored.
struct LineLanes {
  // At most 399 segments fit the batch; room for the closing normal and a full last step.
  static constexpr uint32_t kCapacity = kWidgetBatchVertices / 6 + 8;
  float dx[kCapacity];
  float dy[kCapacity];
  float sx[kCapacity];
  float sy[kCapacity];
  float length[kCapacity];
  float mx[kCapacity];
  float my[kCapacity];
  float ki[kCapacity];
  float kj[kCapacity];
  float px[kCapacity];  // placed points, point 0 again after the last
  float py[kCapacity];
  float v_start[kCapacity];  // running distance at the start of each segment
};

// The unit normals (d.y, -d.x) / |d| of segments [0, count), count a multiple of 4, each
// division in double precision and its result rounded to float; a zero-length segment is
// divided by 1. Two segments a step with 128-bit vectors.
void UnitNormalsNarrow(LineLanes& lanes, uint32_t count) {
  for (uint32_t i = 0; i < count; i += 2) {
    const Double2 x = {lanes.dx[i], lanes.dx[i + 1]};
    const Double2 y = {lanes.dy[i], lanes.dy[i + 1]};
    const Double2 length_sq = x * x + y * y;
    const Double2 divisor = length_sq > 0.0 ? Sqrt2(length_sq) : Double2{1.0, 1.0};
    const Double2 ux = x / divisor;
    const Double2 uy = y / divisor;
    lanes.sx[i] = static_cast<float>(uy[0]);
    lanes.sx[i + 1] = static_cast<float>(uy[1]);
    lanes.sy[i] = static_cast<float>(-ux[0]);
    lanes.sy[i + 1] = static_cast<float>(-ux[1]);
  }
}

// The same four segments a step, where 256-bit vectors are there: the divisions and square
// roots, which bound the line writer, then take half the instructions.
typedef double Double4 __attribute__((vector_size(32)));
__attribute__((target("avx2"))) void UnitNormalsWide(LineLanes& lanes, uint32_t count) {
  for (uint32_t i = 0; i < count; i += 4) {
    const Double4 x = __builtin_convertvector(Load4(lanes.dx + i), Double4);
    const Double4 y = __builtin_convertvector(Load4(lanes.dy + i), Double4);
    const Double4 length_sq = x * x + y * y;
    const Double4 divisor =
        length_sq > 0.0 ? Double4(_mm256_sqrt_pd(length_sq)) : Double4{1.0, 1.0, 1.0, 1.0};
    Store4(lanes.sx + i, __builtin_convertvector(y / divisor, Float4));
    Store4(lanes.sy + i, __builtin_convertvector(-(x / divisor), Float4));
  }
}

// Segment i runs from point i to the next one, the last of a closed line back to point 0.
// Its right-hand normal is the unit direction (divided in double precision) turned, zero for a
// zero-length segment, which is divided by 1 instead; its length is taken in float, where the
// square root of 0 and of 1 is exact.
void SegmentNormals(LineLanes& lanes, const Vector2* p, uint32_t points, uint32_t segments) {
  for (uint32_t i = 0; i < segments; ++i) {
    const uint32_t j = i + 1 < points ? i + 1 : 0;
    lanes.dx[i] = p[j].x - p[i].x;
    lanes.dy[i] = p[j].y - p[i].y;
  }
  for (uint32_t i = segments; i < segments + 8; ++i) lanes.dx[i] = lanes.dy[i] = 0.0f;
  const uint32_t padded = (segments + 7) & ~3u;
  for (uint32_t i = 0; i < padded; i += 4) {
    const Float4 x = Load4(lanes.dx + i);
    const Float4 y = Load4(lanes.dy + i);
    Store4(lanes.length + i, Sqrt4(x * x + y * y));
  }
  if (HasWideVectors()) {
    UnitNormalsWide(lanes, padded);
  } else {
    UnitNormalsNarrow(lanes, padded);
  }
}

// Vertex normal i is the sum of the normals of the segments on either side, normalised unless
// it is zero; the ends of an open line take their one segment's normal.
void VertexNormals(LineLanes& lanes, uint32_t points, bool closed) {
  const uint32_t last = points - 1;
  for (uint32_t i = 1; i < last; i += 4) {
    const Float4 x = Load4(lanes.sx + i - 1) + Load4(lanes.sx + i);
    const Float4 y = Load4(lanes.sy + i - 1) + Load4(lanes.sy + i);
    const Float4 length = Sqrt4(x * x + y * y);
    const Float4 divisor = length > 0.0f ? length : Float4{1.0f, 1.0f, 1.0f, 1.0f};
    Store4(lanes.mx + i, x / divisor);
    Store4(lanes.my + i, y / divisor);
  }
  const auto set = [&lanes](uint32_t i, Vector2 normal) {
    lanes.mx[i] = normal.x;
    lanes.my[i] = normal.y;
  };
  if (closed) {
    set(0, NormalisedOrZero({lanes.sx[last] + lanes.sx[0], lanes.sy[last] + lanes.sy[0]}));
    set(last, NormalisedOrZero(
                  {lanes.sx[last - 1] + lanes.sx[last], lanes.sy[last - 1] + lanes.sy[last]}));
    // The closing segment ends at point 0: one more entry spares a branch per segment.
    set(points, {lanes.mx[0], lanes.my[0]});
  } else {
    set(0, {lanes.sx[0], lanes.sy[0]});
    set(last, {lanes.sx[last - 1], lanes.sy[last - 1]});
  }
}

// The corner offsets of each segment's two ends: the half width over the cosine between the
// vertex normal and the segment normal, at least 0.1, so a sharp joint is at most ten half
// widths long.
void CornerFactors(LineLanes& lanes, uint32_t segments, float half_width) {
  for (uint32_t i = segments + 1; i < segments + 5; ++i) lanes.mx[i] = lanes.my[i] = 0.0f;
  const Float4 h = {half_width, half_width, half_width, half_width};
  for (uint32_t i = 0; i < segments; i += 4) {
    const Float4 sx = Load4(lanes.sx + i);
    const Float4 sy = Load4(lanes.sy + i);
    const Float4 dot_i = Load4(lanes.mx + i) * sx + Load4(lanes.my + i) * sy;
    const Float4 dot_j = Load4(lanes.mx + i + 1) * sx + Load4(lanes.my + i + 1) * sy;
    const Float4 least = {0.1f, 0.1f, 0.1f, 0.1f};
    Store4(lanes.ki + i, h / (dot_i < 0.1f ? least : dot_i));
    Store4(lanes.kj + i, h / (dot_j < 0.1f ? least : dot_j));
  }
}

// Four consecutive segments, lane k for the k-th: the vertex normals and corner factors at
// their start (i) and end (j), their placed end points and the distance along the line at
// both ends.
struct SegmentGroup {
  Float4 mix, miy, ki, mjx, mjy, kj;
  Float4 pix, piy, pjx, pjy;
  Float4 vs, ve;
};

// Writes the first `count` (1 to 4) segments of a group. Their corners are worked out lane by
// lane, A = Pi + m[i] × ki and D = Pi - m[i] × ki at the start, B and C likewise at the end,
// then each segment's six vertices are put together by shuffles as two 16-byte halves,
// {x, y, colour, u} and {v, 0, 0, edge}. The colour only travels through shuffles, so its bits
// are kept.
inline void WriteSegmentGroup(WidgetVertex* v, const SegmentGroup& g, uint32_t count, uint32_t c,
                              float h, float u_across) {
  float colour_bits;
  std::memcpy(&colour_bits, &c, sizeof colour_bits);
  const Float4 outer_tail = {0.0f, 0.0f, colour_bits, u_across};
  const Float4 inner_tail = {0.0f, 0.0f, colour_bits, 0.0f};
  const Float4 outer_edge = {0.0f, 0.0f, 0.0f, h};
  const Float4 inner_edge = {0.0f, 0.0f, 0.0f, -h};
  const Float4 oix = g.mix * g.ki;
  const Float4 oiy = g.miy * g.ki;
  const Float4 ojx = g.mjx * g.kj;
  const Float4 ojy = g.mjy * g.kj;
  const Float4 ax = g.pix + oix, ay = g.piy + oiy;
  const Float4 dx = g.pix - oix, dy = g.piy - oiy;
  const Float4 bx = g.pjx + ojx, by = g.pjy + ojy;
  const Float4 cx = g.pjx - ojx, cy = g.pjy - ojy;
  // {x, y} of lanes 0-1 and of lanes 2-3.
  const Float4 a01 = __builtin_shufflevector(ax, ay, 0, 4, 1, 5);
  const Float4 a23 = __builtin_shufflevector(ax, ay, 2, 6, 3, 7);
  const Float4 b01 = __builtin_shufflevector(bx, by, 0, 4, 1, 5);
  const Float4 b23 = __builtin_shufflevector(bx, by, 2, 6, 3, 7);
  const Float4 c01 = __builtin_shufflevector(cx, cy, 0, 4, 1, 5);
  const Float4 c23 = __builtin_shufflevector(cx, cy, 2, 6, 3, 7);
  const Float4 d01 = __builtin_shufflevector(dx, dy, 0, 4, 1, 5);
  const Float4 d23 = __builtin_shufflevector(dx, dy, 2, 6, 3, 7);
  auto write = [&](auto lane, const Float4& a, const Float4& b, const Float4& c_pair,
                   const Float4& d) {
    constexpr int k = decltype(lane)::value;
    constexpr int x = (k & 1) * 2;
    const Float4 a_low = __builtin_shufflevector(a, outer_tail, x, x + 1, 6, 7);
    const Float4 b_low = __builtin_shufflevector(b, outer_tail, x, x + 1, 6, 7);
    const Float4 c_low = __builtin_shufflevector(c_pair, inner_tail, x, x + 1, 6, 7);
    const Float4 d_low = __builtin_shufflevector(d, inner_tail, x, x + 1, 6, 7);
    const Float4 start_outer = __builtin_shufflevector(g.vs, outer_edge, k, 5, 6, 7);
    const Float4 end_outer = __builtin_shufflevector(g.ve, outer_edge, k, 5, 6, 7);
    const Float4 end_inner = __builtin_shufflevector(g.ve, inner_edge, k, 5, 6, 7);
    const Float4 start_inner = __builtin_shufflevector(g.vs, inner_edge, k, 5, 6, 7);
    WidgetVertex* at = v + 6 * k;
    StoreHalves(at, a_low, start_outer);
    StoreHalves(at + 1, b_low, end_outer);
    StoreHalves(at + 2, c_low, end_inner);
    StoreHalves(at + 3, a_low, start_outer);
    StoreHalves(at + 4, c_low, end_inner);
    StoreHalves(at + 5, d_low, start_inner);
  };
  write(std::integral_constant<int, 0>(), a01, b01, c01, d01);
  if (count > 1) write(std::integral_constant<int, 1>(), a01, b01, c01, d01);
  if (count > 2) write(std::integral_constant<int, 2>(), a23, b23, c23, d23);
  if (count > 3) write(std::integral_constant<int, 3>(), a23, b23, c23, d23);
}

// Four segments a step.
void WriteLineSegments(WidgetVertex* out, const LineLanes& lanes, uint32_t segments, uint32_t c,
                       float h, float u_across) {
  for (uint32_t i = 0; i < segments; i += 4) {
    const SegmentGroup group = {
        Load4(lanes.mx + i),     Load4(lanes.my + i),      Load4(lanes.ki + i),
        Load4(lanes.mx + i + 1), Load4(lanes.my + i + 1),  Load4(lanes.kj + i),
        Load4(lanes.px + i),     Load4(lanes.py + i),      Load4(lanes.px + i + 1),
        Load4(lanes.py + i + 1), Load4(lanes.v_start + i), Load4(lanes.v_start + i + 1)};
    WriteSegmentGroup(out + 6 * i, group, segments - i, c, h, u_across);
  }
}

// Lane k of `value` where `pick` is set, else lane k of `other`.
Float4 Select(const Int4& pick, const Float4& value, const Float4& other) {
  return pick ? value : other;
}

Float4 Splat(float value) {
  return Float4{value, value, value, value};
}

}  // namespace

void WriteThickLine(WidgetVertex* out, const Vector2* points, uint32_t count, bool closed,
                    uint32_t colour, float half_width, float scale, const Vector2& offset,
                    const float (&uv)[2]) {
  const uint32_t segments = closed ? count : count - 1;
  if (segments <= kShortLineSegments && HasWideVectors()) {
    WriteShortThickLine(out, points, count, closed, colour, half_width, scale, offset, uv);
  } else {
    WriteLongThickLine(out, points, count, closed, colour, half_width, scale, offset, uv);
  }
}

void WriteLongThickLine(WidgetVertex* out, const Vector2* p, uint32_t count, bool closed,
                        uint32_t colour, float half_width, float scale, const Vector2& offset,
                        const float (&uv)[2]) {
  const uint32_t segments = closed ? count : count - 1;
  // On the stack: the batch bounds the line, and drawing allocates nothing.
  LineLanes lanes;
  SegmentNormals(lanes, p, count, segments);
  VertexNormals(lanes, count, closed);
  CornerFactors(lanes, segments, half_width);
  for (uint32_t i = 0; i < count; ++i) {
    lanes.px[i] = p[i].x * scale + offset.x;
    lanes.py[i] = p[i].y * scale + offset.y;
  }
  lanes.px[count] = lanes.px[0];
  lanes.py[count] = lanes.py[0];
  for (uint32_t i = count + 1; i < segments + 5; ++i) lanes.px[i] = lanes.py[i] = 0.0f;
  float distance = 0.0f;
  for (uint32_t i = 0; i < segments; ++i) {
    lanes.v_start[i] = distance;
    distance += lanes.length[i] * uv[1];
  }
  for (uint32_t i = segments; i < segments + 5; ++i) lanes.v_start[i] = distance;
  WriteLineSegments(out, lanes, segments, colour, half_width, uv[0]);
}

// The long writer's steps with the lanes held in registers. Lane k stands for segment k, or
// for point k; the lanes past the last segment carry values that are never stored.
__attribute__((target("avx2"))) void WriteShortThickLine(WidgetVertex* out, const Vector2* p,
                                                         uint32_t count, bool closed,
                                                         uint32_t colour, float half_width,
                                                         float scale, const Vector2& offset,
                                                         const float (&uv)[2]) {
  const uint32_t segments = closed ? count : count - 1;
  const Int4 lane = {0, 1, 2, 3};
  // Point k, the first again past the last; every index stays inside the points.
  auto point = [&](uint32_t k) { return p[k < count ? k : 0]; };
  auto direction = [&](uint32_t i) {
    if (i >= segments) return Vector2{0.0f, 0.0f};
    const Vector2 from = p[i];
    const Vector2 to = point(i + 1);
    return Vector2{to.x - from.x, to.y - from.y};
  };
  const Vector2 d0 = direction(0), d1 = direction(1), d2 = direction(2), d3 = direction(3);
  const Float4 dx = {d0.x, d1.x, d2.x, d3.x};
  const Float4 dy = {d0.y, d1.y, d2.y, d3.y};
  const Float4 length = Sqrt4(dx * dx + dy * dy);

  // Segment normals, divided in double precision as the long writer divides them.
  const Double4 x = __builtin_convertvector(dx, Double4);
  const Double4 y = __builtin_convertvector(dy, Double4);
  const Double4 length_sq = x * x + y * y;
  const Double4 unit_divisor =
      length_sq > 0.0 ? Double4(_mm256_sqrt_pd(length_sq)) : Double4{1.0, 1.0, 1.0, 1.0};
  const Float4 sx = __builtin_convertvector(y / unit_divisor, Float4);
  const Float4 sy = __builtin_convertvector(-(x / unit_divisor), Float4);

  // Vertex normals: the sum of the normals on either side, normalised unless zero; point 0 of
  // a closed line takes the last segment's as the one before it.
  const float last_sx = sx[segments - 1];
  const float last_sy = sy[segments - 1];
  const Float4 sum_x = __builtin_shufflevector(sx, Splat(last_sx), 4, 0, 1, 2) + sx;
  const Float4 sum_y = __builtin_shufflevector(sy, Splat(last_sy), 4, 0, 1, 2) + sy;
  const Float4 sum_length = Sqrt4(sum_x * sum_x + sum_y * sum_y);
  const Float4 divisor = sum_length > 0.0f ? sum_length : Splat(1.0f);
  Float4 mix = sum_x / divisor;
  Float4 miy = sum_y / divisor;
  // An open line's ends take their one segment's normal; a closed line ends at point 0 again.
  float end_x = mix[0];
  float end_y = miy[0];
  if (!closed) {
    end_x = last_sx;
    end_y = last_sy;
    const Int4 at_end = lane == static_cast<int32_t>(segments);
    mix = Select(lane == 0, Splat(sx[0]), Select(at_end, Splat(end_x), mix));
    miy = Select(lane == 0, Splat(sy[0]), Select(at_end, Splat(end_y), miy));
  }
  const Int4 last_lane = lane == static_cast<int32_t>(segments - 1);
  const Float4 mjx =
      Select(last_lane, Splat(end_x), __builtin_shufflevector(mix, Splat(end_x), 1, 2, 3, 4));
  const Float4 mjy =
      Select(last_lane, Splat(end_y), __builtin_shufflevector(miy, Splat(end_y), 1, 2, 3, 4));

  // Corner factors: the half width over the cosine between vertex and segment normal, at
  // least 0.1.
  const Float4 h = Splat(half_width);
  const Float4 least = Splat(0.1f);
  const Float4 dot_i = mix * sx + miy * sy;
  const Float4 dot_j = mjx * sx + mjy * sy;
  const Float4 ki = h / (dot_i < 0.1f ? least : dot_i);
  const Float4 kj = h / (dot_j < 0.1f ? least : dot_j);

  // Placed points: k and k + 1.
  const Vector2 q0 = point(0), q1 = point(1), q2 = point(2), q3 = point(3), q4 = point(4);
  const Float4 s = Splat(scale);
  const Float4 pix = Float4{q0.x, q1.x, q2.x, q3.x} * s + Splat(offset.x);
  const Float4 piy = Float4{q0.y, q1.y, q2.y, q3.y} * s + Splat(offset.y);
  const Float4 pjx = Float4{q1.x, q2.x, q3.x, q4.x} * s + Splat(offset.x);
  const Float4 pjy = Float4{q1.y, q2.y, q3.y, q4.y} * s + Splat(offset.y);

  // The distance at each segment's start, summed in order; past the last it stays.
  const float v0 = 0.0f;
  const float v1 = v0 + length[0] * uv[1];
  const float v2 = segments > 1 ? v1 + length[1] * uv[1] : v1;
  const float v3 = segments > 2 ? v2 + length[2] * uv[1] : v2;
  const float v4 = segments > 3 ? v3 + length[3] * uv[1] : v3;
  const SegmentGroup group = {mix,
                              miy,
                              ki,
                              mjx,
                              mjy,
                              kj,
                              pix,
                              piy,
                              pjx,
                              pjy,
                              Float4{v0, v1, v2, v3},
                              Float4{v1, v2, v3, v4}};
  WriteSegmentGroup(out, group, segments, colour, half_width, uv[0]);
}

}  // namespace tsr
