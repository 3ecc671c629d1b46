/*
 * Turns widget drawing requests into vertices and renderer calls, batching where it can. Drawing
 * happens inside a mode, and opening another mode, image set or transform first ends the current
 * one. Lines, polygons, meshes and image-set quads gather as vertices in one file-wide array,
 * which is drawn when it fills, when the topology changes or when the mode ends; plain images,
 * effects and text go straight to the renderer or the font. The batch and the bound image set live
 * in globals while mode, transform and font live in the context, so pending vertices must be
 * flushed before the mode that describes them is replaced.
 */
#include "widgets/draw/draw_context.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "system/geometry/polygon.h"
#include "system/log/log.h"
#include "system/math/transform_math.h"
#include "visual/device/render_context.h"
#include "widgets/draw/line_writer.h"
#include "widgets/draw/vector_lanes.h"
#include "widgets/imageset/image_set.h"

namespace tsr {
namespace {

// Shared by every context; the draw pass runs on one thread.
WidgetVertex g_batch[kWidgetBatchVertices];
// Vertices at the front of g_batch that are taken but not yet drawn; TakeVertices raises it and
// FlushDrawVerts sets it back to 0.
uint32_t g_batch_count = 0;
// The image set whose texture was last given to the renderer. It is tracked apart from the
// context's own `texture`, and the two can differ, which is why the begin methods compare a new
// image set with both.
const ImageSet* g_bound_texture = nullptr;
int32_t g_topology = 0;

constexpr int32_t kQuadTopology = 3;
constexpr float kNoColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// Rows of a 3x4 matrix; the fourth column is the translation.
const WidgetMatrix kIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

// These modes are drawn with DrawVertices and those of UsesMeshBatch with DrawMeshVertices.
// FlushDrawVerts can draw no other mode, so a new batching mode must be added to one of the two.
bool UsesVertexBatch(int32_t mode) {
  return mode == 1 || mode == 2 || mode == 5 || mode == 6;
}
bool UsesMeshBatch(int32_t mode) {
  return mode == 7 || mode == 8;
}

// Whole pixels, as layout snaps them when pixel-perfect: values outside the 32-bit range pass.
float FloorInRange(float value) {
  // The test is written as a negated range so that NaN, which fails both comparisons, is returned
  // unchanged as well.
  if (!(value >= -2147483648.0f && value < 2147483648.0f)) return value;
  return std::floor(value);
}

// Floors the edges and derives the size from them, so rectangles that share an edge before
// snapping still meet after it. For x = 10.6 and width = 5.4 the left edge becomes 10, the right
// edge 16, and the width 6.
WidgetRect SnapToPixels(const WidgetRect& r) {
  const float left = FloorInRange(r.x);
  const float top = FloorInRange(r.y);
  // The small addition keeps a sum that rounding left just under a whole pixel, such as 15.9999,
  // from being floored to the pixel before.
  const float right = FloorInRange(r.x + r.width + 0.001f);
  const float bottom = FloorInRange(r.y + r.height + 0.001f);
  return {left, top, right - left, bottom - top};
}

// The offset is added after scaling, so it is in target units and is not scaled itself.
Vector2 Place(const Vector2& p, float scale, const Vector2& offset) {
  return {p.x * scale + offset.x, p.y * scale + offset.y};
}

using lanes::Float4;
using lanes::HasWideVectors;
using lanes::Int4;
using lanes::Load4;
using lanes::StoreHalves;

// Sets position, colour and uv. The remaining fields of the vertex keep what an earlier primitive
// left in that slot of the batch.
void SetQuadVertex(WidgetVertex& v, float x, float y, uint32_t colour, float u, float tv) {
  v.x = x;
  v.y = y;
  v.color = colour;
  v.u = u;
  v.v = tv;
}

// Tallies over the corners of an outline. A corner with a turn of exactly 0 adds to neither left
// nor right, so a straight corner keeps both totals below the number of points.
struct CornerCounts {
  uint64_t left = 0;
  uint64_t right = 0;
  uint64_t crossings = 0;
  bool finite = true;
};

// Handles the corner at `before`, between the edge arriving from `first` and the edge leaving for
// `at`. The sign of the cross product gives the turn: for (0,0), (1,0), (1,1) the edges are (1,0)
// and (0,1), the turn is 1 * 1 - 0 * 0 = 1, and left grows by one. The edge's x goes from positive
// to 0, so crossings grows too.
void CountCorner(CornerCounts& counts, const Vector2& first, const Vector2& before,
                 const Vector2& at) {
  const Vector2 previous{before.x - first.x, before.y - first.y};
  const Vector2 edge{at.x - before.x, at.y - before.y};
  const float turn = previous.x * edge.y - previous.y * edge.x;
  counts.left += turn > 0.0f;
  counts.right += turn < 0.0f;
  // False for infinity and for NaN, so one overflowing corner clears the flag for good.
  counts.finite &= std::fabs(turn) <= std::numeric_limits<float>::max();
  counts.crossings += (edge.x > 0.0f) != (previous.x > 0.0f);
}

// Corners from 2 on, two a step: lanes 0-1 and 2-3 each hold one edge or point; the sums are
// taken from lanes 0 and 2. Gives the first corner not counted.
uint64_t CountCornersNarrow(CornerCounts& counts, const Vector2* p, uint64_t n) {
  constexpr float kMax = std::numeric_limits<float>::max();
  Int4 left = {0, 0, 0, 0};
  Int4 right = {0, 0, 0, 0};
  Int4 crossings = {0, 0, 0, 0};
  Int4 finite = {-1, -1, -1, -1};
  uint64_t k = 2;
  // Two corners read up to p[k + 1], hence the bound; a last odd corner is left to the caller's
  // scalar loop.
  for (; k + 1 < n; k += 2) {
    Float4 a, b, c;
    // Three overlapping loads, each one point further on: a holds points k - 2 and k - 1, b holds
    // k - 1 and k, c holds k and k + 1. memcpy is used because the points need not be aligned for
    // a vector.
    std::memcpy(&a, &p[k - 2], sizeof a);
    std::memcpy(&b, &p[k - 1], sizeof b);
    std::memcpy(&c, &p[k], sizeof c);
    const Float4 previous = b - a;
    const Float4 edge = c - b;
    // Swapping x and y within each edge makes lane 0 previous.x * edge.y and lane 1 previous.y *
    // edge.x. The next step subtracts the swapped neighbour, so lane 0 becomes the turn and lane 1
    // its negative; counting the odd lanes as well would count each corner once per direction.
    const Float4 products = previous * __builtin_shufflevector(edge, edge, 1, 0, 3, 2);
    const Float4 turn = products - __builtin_shufflevector(products, products, 1, 0, 3, 2);
    // A vector comparison gives -1 in a lane where it holds, so subtracting the mask adds one.
    left -= turn > 0.0f;
    right -= turn < 0.0f;
    finite &= (turn <= kMax) & (turn >= -kMax);
    // Lane 0 compares the x of both edges, as CountCorner does; lane 1 compares y and is left out
    // of the sums.
    crossings -= (edge > 0.0f) != (previous > 0.0f);
  }
  counts.left += static_cast<uint64_t>(left[0] + left[2]);
  counts.right += static_cast<uint64_t>(right[0] + right[2]);
  counts.crossings += static_cast<uint64_t>(crossings[0] + crossings[2]);
  counts.finite = counts.finite && finite[0] != 0 && finite[2] != 0;
  return k;
}

// The same four corners a step with 256-bit vectors; the sums come from the even lanes.
typedef float Float8 __attribute__((vector_size(32)));
typedef int32_t Int8 __attribute__((vector_size(32)));
// Built for AVX2 whatever the target of the surrounding code, so it must be reached only after a
// check of the processor; IsStrictlyConvex picks it when HasWideVectors() is true.
__attribute__((target("avx2"))) uint64_t CountCornersWide(CornerCounts& counts, const Vector2* p,
                                                          uint64_t n) {
  constexpr float kMax = std::numeric_limits<float>::max();
  Int8 left = {};
  Int8 right = {};
  Int8 crossings = {};
  Int8 finite = {-1, -1, -1, -1, -1, -1, -1, -1};
  uint64_t k = 2;
  // A step reads up to p[k + 3]. With 12 points the steps start at k = 2 and k = 6, and 10 is
  // returned, which leaves corners 10 and 11 to the scalar loop.
  for (; k + 3 < n; k += 4) {
    Float8 a, b, c;
    std::memcpy(&a, &p[k - 2], sizeof a);
    std::memcpy(&b, &p[k - 1], sizeof b);
    std::memcpy(&c, &p[k], sizeof c);
    const Float8 previous = b - a;
    const Float8 edge = c - b;
    // The swap stays inside each x, y pair, so the turns land in lanes 0, 2, 4 and 6.
    const Float8 products = previous * __builtin_shufflevector(edge, edge, 1, 0, 3, 2, 5, 4, 7, 6);
    const Float8 turn =
        products - __builtin_shufflevector(products, products, 1, 0, 3, 2, 5, 4, 7, 6);
    left -= turn > 0.0f;
    right -= turn < 0.0f;
    finite &= (turn <= kMax) & (turn >= -kMax);
    crossings -= (edge > 0.0f) != (previous > 0.0f);
  }
  counts.left += static_cast<uint64_t>(left[0] + left[2] + left[4] + left[6]);
  counts.right += static_cast<uint64_t>(right[0] + right[2] + right[4] + right[6]);
  counts.crossings +=
      static_cast<uint64_t>(crossings[0] + crossings[2] + crossings[4] + crossings[6]);
  counts.finite =
      counts.finite && finite[0] != 0 && finite[2] != 0 && finite[4] != 0 && finite[6] != 0;
  return k;
}

// True when the outline is strictly convex: every corner turns the same way, finitely, and the
// edges go round once. Each corner turns by less than half a circle, so the edge direction
// enters the half-plane "x > 0" once per time round: twice for a convex outline, twice more for
// every extra winding of a star. Repeated points, straight corners and NaN say false and are
// left to ear clipping. Counted without branches, corner by corner: corner k lies between edge
// k - 1 and edge k, edge k runs into point k, and indices wrap.
constexpr uint64_t kScalarCornerCount = 8;

// Needs at least two points, since p[n - 2] is read at once; DrawPolygon has already returned for
// fewer than three.
bool IsStrictlyConvex(const Vector2* p, uint64_t n) {
  CornerCounts counts;
  // Only the first two corners wrap: their earlier points are given by index, as a 64-bit
  // remainder per corner would cost more than the test of a small polygon.
  CountCorner(counts, p[n - 2], p[n - 1], p[0]);
  CountCorner(counts, p[n - 1], p[0], p[1]);
  // A small outline is counted a corner at a time: its points have mostly just been written,
  // and the vector loads, which straddle those writes, would wait for them to retire.
  uint64_t k = 2;
  if (n > kScalarCornerCount) {
    k = HasWideVectors() ? CountCornersWide(counts, p, n) : CountCornersNarrow(counts, p, n);
  }
  // Takes over where the vector loop stopped, or does the whole outline from corner 2 when it is
  // small.
  for (; k < n; ++k) CountCorner(counts, p[k - 2], p[k - 1], p[k]);
  // For the unit square (0,0), (1,0), (1,1), (0,1), each of the four turns is 1, so left == n, and
  // "x > 0" changes twice, on entering and on leaving the first edge. A five-pointed star also
  // turns one way throughout, but goes round twice and gives 4 crossings, so it is refused.
  return counts.finite && (counts.left == n || counts.right == n) && counts.crossings <= 2;
}

// Writes the triangles (0, k, k + 1) of a convex outline as the mesh writer would write them.
void WriteFan(WidgetVertex* out, const Vector2* p, uint64_t n, uint32_t c, const Vector2& offset,
              float scale, float uv_scale) {
  // A corner in one vector: lanes 0-1 the placed point, 2-3 its uv. Subtracting 0 and adding
  // -0 leave a lane as it is, so each lane is the scalar formula's value to the bit; the colour
  // and the edge distance only travel through shuffles.
  const Float4 origin = {0.0f, 0.0f, p[0].x, p[0].y};
  // Position and uv share one multiplication: the first two lanes scale the point itself, the last
  // two its distance from point 0.
  const Float4 factor = {scale, scale, uv_scale, uv_scale};
  const Float4 shift = {offset.x, offset.y, -0.0f, -0.0f};
  float colour_bits;
  // Copies the bits of the colour; a conversion to float would change them.
  std::memcpy(&colour_bits, &c, sizeof colour_bits);
  const Float4 tail = {colour_bits, 0.0f, 0.0f, kMeshEdgeDistance};
  // The two halves of a vertex in memory order: low is x, y, colour, u and high is v, 0, 0, edge
  // distance. The shuffles below and the fields WriteMesh fills must keep the same order, so a
  // change to WidgetVertex touches both places.
  struct Halves {
    Float4 low;
    Float4 high;
  };
  auto corner = [&](uint64_t k) {
    const Float4 made = (Float4{p[k].x, p[k].y, p[k].x, p[k].y} - origin) * factor + shift;
    return Halves{__builtin_shufflevector(made, tail, 0, 1, 4, 2),
                  __builtin_shufflevector(made, tail, 3, 5, 6, 7)};
  };
  // Each point is made once and carried to the next triangle.
  const Halves first = corner(0);
  Halves second = corner(1);
  WidgetVertex* v = out;
  // An outline of n points gives n - 2 triangles, so `out` needs room for 3 * (n - 2) vertices.
  // Five points give (0,1,2), (0,2,3) and (0,3,4), nine vertices.
  for (uint64_t k = 2; k < n; ++k, v += 3) {
    const Halves third = corner(k);
    StoreHalves(v, first.low, first.high);
    StoreHalves(v + 1, second.low, second.high);
    StoreHalves(v + 2, third.low, third.high);
    second = third;
  }
}

// Built on first use and then kept, so successive polygons share one triangulator; that rests on
// drawing staying on a single thread.
PolygonTriangulator& SharedTriangulator() {
  static PolygonTriangulator triangulator;
  return triangulator;
}

// Tiles of one image drawn along an axis, and in all: far more than a screen has pixels, so
// only tiles smaller than a pixel are ever left out; the draw stays bounded.
constexpr int64_t kMaxTilesPerAxis = 16384;
constexpr int64_t kMaxTiledQuads = int64_t{1} << 22;

// The tiles of one axis of a tiled image that can show inside the clip: [first, end).
struct TileSpan {
  // The default span is empty, which is what VisibleTiles returns when nothing can show.
  int64_t first = 0;
  int64_t end = 0;
};

// Tiles [0, ceil(extent / tile)) from `origin`; tile i is drawn unless it ends before the clip
// starts or starts after the clip ends. Worked out in doubles; at most kMaxTilesPerAxis tiles.
TileSpan VisibleTiles(float origin, float extent, float tile, float clip_start, float clip_extent) {
  // The cap at 2^62 keeps the later conversions to int64_t, and the sum with kMaxTilesPerAxis,
  // inside the range of the type.
  const double count = std::min(std::ceil(static_cast<double>(extent) / tile), 0x1p62);
  // Tile i covers origin + i * tile to origin + (i + 1) * tile. With origin 0, extent 100, tile 16
  // and a clip from 40 to 70, count is ceil(6.25) = 7, first is ceil(24 / 16) = 2 and last is
  // floor(70 / 16) = 4, so the span is [2, 5).
  const double first = std::ceil((static_cast<double>(clip_start) - tile - origin) / tile);
  const double last = std::floor((static_cast<double>(clip_start) + clip_extent - origin) / tile);
  if (!(first <= last) || !(count > 0.0)) return {};  // also a NaN anywhere
  TileSpan span;
  // Clamping both ends to the same range makes the span empty when the clip lies past the image.
  // With 7 tiles of 16 and a clip starting at 200, both ends become 7.
  span.first = static_cast<int64_t>(std::clamp(first, 0.0, count));
  span.end = static_cast<int64_t>(std::clamp(last + 1.0, 0.0, count));
  span.end = std::min(span.end, span.first + kMaxTilesPerAxis);
  return span;
}

}  // namespace

// Packs alpha into the top byte, followed by channels 0, 1 and 2. {1, 0.5, 0, 1} gives 0xFFFF8000,
// as 0.5 * 255 = 127.5 is rounded away from zero to 128.
uint32_t PackWidgetColour(const float (&colour)[4]) {
  auto channel = [](float value) -> uint32_t {
    const float clamped = std::clamp(value, 0.0f, 1.0f);  // NaN stays NaN: treat it as 0
    return clamped == clamped ? static_cast<uint32_t>(std::lround(clamped * 255.0f)) : 0u;
  };
  return channel(colour[3]) << 24 | channel(colour[0]) << 16 | channel(colour[1]) << 8 |
         channel(colour[2]);
}

void SetIdentity(WidgetMatrix& matrix) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) matrix[r][c] = kIdentity[r][c];
  }
}

// A row at a time: each drawing request compares its transform with the open one.
bool MatricesDiffer(const WidgetMatrix& a, const WidgetMatrix& b) {
  // Collects a mask over the three rows without leaving early, so the cost is the same for equal
  // and different matrices.
  Int4 differ = {0, 0, 0, 0};
  for (int r = 0; r < 3; ++r) {
    const Float4 x = Load4(a[r]);
    const Float4 y = Load4(b[r]);
    // A lane differs when one value is below or above the other. 0 and -0 therefore match, and a
    // NaN does not count as a difference.
    differ |= (x < y) | (x > y);
  }
  // The mask's bits are reinterpreted, not converted: a lane that differs is -1, so its sign bit
  // is set, and the sign bits are what movemask gathers.
  return _mm_movemask_ps(reinterpret_cast<__m128>(differ)) != 0;
}

// Moves the pivot to the origin, rotates by `angle` degrees and moves it back, so the pivot stays
// where it is. With rect at (10, 20), size 100 by 40 and pivot 0.5, 0.5 the centre is (60, 40),
// and a quarter turn takes (70, 40) to about (60, 50).
void BuildRotatedRectTransform(WidgetMatrix& out, const Vector2& size, float angle,
                               const PivotRect& rect) {
  const double theta = static_cast<double>(angle) * 3.14159265358979323846 / 180.0;
  const float c = static_cast<float>(std::cos(theta));
  const float s = static_cast<float>(std::sin(theta));
  const float cx = rect.x + size.x * rect.pivot_x;
  const float cy = rect.y + size.y * rect.pivot_y;
  WidgetMatrix to_centre = {{1, 0, 0, cx}, {0, 1, 0, cy}, {0, 0, 1, 0}};
  WidgetMatrix rotation = {{c, -s, 0, 0}, {s, c, 0, 0}, {0, 0, 1, 0}};
  WidgetMatrix from_centre = {{1, 0, 0, -cx}, {0, 1, 0, -cy}, {0, 0, 1, 0}};
  Matrix3x4Multiply(out, to_centre, rotation);
  // `out` is both an operand and the result here, so Matrix3x4Multiply has to accept that overlap.
  Matrix3x4Multiply(out, out, from_centre);
}

WidgetDrawContext::WidgetDrawContext() {
  SetIdentity(base_transform);
  SetIdentity(transform);
}

// ---- State and batch -------------------------------------------------------------------------

void WidgetDrawContext::ApplyTransform(const WidgetMatrix& requested) {
  if (!MatricesDiffer(requested, transform)) return;
  WidgetMatrix combined;
  Matrix3x4Multiply(combined, base_transform, requested);
  renderer->SetTransform(context_id, combined);
  // Records the matrix as requested, without the base, because later requests are compared in that
  // form. It is stored after the renderer has been given the combined one, so the early return
  // above can trust it to describe the transform in use.
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) transform[r][c] = requested[r][c];
  }
}

// Needs a non-null image set, which both callers check. It updates the global but not the
// context's `texture`; that is left to the SetPrimitiveState call that ends the opening.
void WidgetDrawContext::BindTexture(const ImageSet* image_set) {
  renderer->SetPipeline(context_id, true, true, 1, false, false);
  renderer->SetTexture(context_id, 0, image_set->GetRenderTexture());
  renderer->SetSampler(context_id, 0, true, false);
  g_bound_texture = image_set;
}

void WidgetDrawContext::BeginPrimitive(int32_t mode, const ImageSet* new_texture,
                                       const WidgetMatrix& requested) {
  if (in_begin) return;
  // While this flag is set, SetPrimitiveState and SetFontState return at once. EndPrimitive and
  // BeginQuadBatch can thus do their renderer work below without changing the recorded mode, font
  // or texture, and FlushDrawVerts still sees the old mode.
  in_begin = true;
  if (LastDrawMode == 0) renderer->ResetState(context_id);
  const bool same_transform = !MatricesDiffer(requested, transform);
  // Nothing changes, so the open batch simply goes on growing; this is what lets successive
  // requests share one draw call.
  if (LastDrawMode == mode && new_texture == texture && new_texture == g_bound_texture &&
      same_transform) {
    in_begin = false;
    return;
  }
  const bool keep = LastDrawMode == mode && new_texture == g_bound_texture && same_transform &&
                    (mode != 5 || new_texture == texture);
  if (!keep) EndPrimitive();
  ApplyTransform(requested);
  switch (mode) {
    case 1:
      renderer->SetPipeline(context_id, false, false, 1, false, false);
      g_batch_count = 0;
      break;
    case 2:
      renderer->SetPipeline(context_id, true, true, 1, false, false);
      g_batch_count = 0;
      break;
    case 4:
    case 9:
    case 10:
      break;
    // Both modes use the same quad set-up. BeginQuadBatch asks for mode 6, but that request is
    // ignored while in_begin is set, and the mode recorded at the end is the one passed in.
    case 5:
    case 6:
      BeginQuadBatch();
      break;
    case 7:
      renderer->SetPipeline(context_id, false, false, 1, false, false);
      break;
    case 8:
      renderer->SetPipeline(context_id, true, true, 1, false, false);
      break;
    default:
      LogPrintf(WARNING, GUI, "Beginning unsupported LastDrawMode: %d", mode);
      break;
  }
  // Has to follow EndPrimitive, which clears g_bound_texture: after it, even the image set used
  // before is bound again. BindTexture also sets the pipeline, replacing the one the switch chose.
  if (new_texture != nullptr && (new_texture != texture || new_texture != g_bound_texture)) {
    BindTexture(new_texture);
  }
  // Cleared before SetPrimitiveState, which would otherwise ignore the new mode.
  in_begin = false;
  SetPrimitiveState(mode, nullptr, new_texture);
}

// Opens a mode that has no image set. Callers test in_begin themselves and skip this when it is
// set, so their drawing then joins whatever is already set up.
void WidgetDrawContext::OpenPlainMode(int32_t mode, const WidgetMatrix& requested,
                                      const void* new_material) {
  in_begin = true;
  if (LastDrawMode == 0) renderer->ResetState(context_id);
  bool material_changed = false;
  // The material matters to mode 8 alone. The old primitive ends before the new material is
  // recorded or bound, so pending vertices are drawn with the material they were written for.
  if (mode == 8 && new_material != material) {
    EndPrimitive();
    material = new_material;
    material_changed = true;
  }
  const bool same_transform = !MatricesDiffer(requested, transform);
  const bool same_mode = LastDrawMode == mode && g_bound_texture == nullptr && same_transform;
  if (same_mode && texture == nullptr && !material_changed) {
    in_begin = false;
    return;
  }
  // With a texture still recorded (none bound) the set-up is redone without an end; a changed
  // material has ended the primitive already, and the renderer's state was reset with it.
  if (!same_mode) EndPrimitive();
  ApplyTransform(requested);
  if (mode == 7) renderer->SetPipeline(context_id, false, false, 1, false, false);
  if (mode == 8) renderer->SetPipeline(context_id, true, true, 1, false, false);
  in_begin = false;
  SetPrimitiveState(mode, nullptr, nullptr);
}

// Draws what is pending, undoes the renderer state of the open mode, forgets the bound image set
// and returns to the base transform. With mode 0 there is nothing to draw, but the last two steps
// still apply.
void WidgetDrawContext::EndPrimitive() {
  switch (LastDrawMode) {
    case 1:
    case 2:
      FlushIfPending();
      // Cleared after the flush, so the pending lines are still drawn with their outline.
      renderer->SetLineOutline(kNoColour, 0.0f);
      SetPrimitiveState(0);
      break;
    case 3:
      // The font is told first, because SetPrimitiveState releases font_state.
      if (font_state.font != nullptr) font_state.font->EndText(context_id);
      SetPrimitiveState(0);
      renderer->ResetState(context_id);
      break;
    case 5:
      EndAndFlush();
      renderer->SetPipeline(context_id, false, false, 1, false, false);
      break;
    case 6:
      EndAndFlush();
      break;
    case 7:
    case 8:
      FlushIfPending();
      SetPrimitiveState(0);
      renderer->ResetState(context_id);
      break;
    case 9:
    case 10:
      SetPrimitiveState(0);
      renderer->ResetState(context_id);
      break;
    case 0:
    case 4:
      break;
    default:
      LogPrintf(WARNING, GUI, "Ending unsupported LastDrawMode: %d", LastDrawMode);
      break;
  }
  if (g_bound_texture != nullptr) {
    SetPrimitiveState(0);
    g_bound_texture = nullptr;
  }
  WidgetMatrix current;
  renderer->GetTransform(current);
  // The comparison uses the renderer's own matrix, since `transform` holds just the requested
  // part. Once the renderer has the base alone, the requested part is the identity again, and
  // ApplyTransform depends on the two agreeing.
  if (MatricesDiffer(current, base_transform)) {
    renderer->SetTransform(context_id, base_transform);
    SetIdentity(transform);
  }
}

// Chooses the draw call by LastDrawMode, so it must run before the mode is changed.
void WidgetDrawContext::FlushDrawVerts() {
  if (UsesVertexBatch(LastDrawMode)) {
    renderer->DrawVertices(context_id, g_batch_count, g_batch);
  } else if (UsesMeshBatch(LastDrawMode)) {
    renderer->DrawMeshVertices(context_id, g_batch_count, g_batch);
  } else {
    LogPrintf(WARNING, GUI, "FlushDrawVerts for unsupported LastDrawMode: %d", LastDrawMode);
  }
  // Also done after the warning, so vertices held under an unsupported mode are dropped and do not
  // leak into the next primitive.
  g_batch_count = 0;
}

void WidgetDrawContext::FlushIfPending() {
  if (g_batch_count != 0) FlushDrawVerts();
}

void WidgetDrawContext::EndAndFlush() {
  // The order matters: once the mode is 0, FlushDrawVerts has no draw call for the vertices.
  FlushIfPending();
  SetPrimitiveState(0);
}

void WidgetDrawContext::SetPrimitiveState(int32_t mode, WidgetFont* font,
                                          const ImageSet* new_texture) {
  // During an opening the old state must stay readable, so the request is dropped and the opener
  // records the final state itself.
  if (in_begin) return;
  LastDrawMode = mode;
  font_state.Release();
  font_state.style = WidgetTextStyle{};
  font_state.SetFont(font);
  texture = new_texture;
}

// The text counterpart of SetPrimitiveState: it copies the full font properties, style included,
// so that BeginTextPrimitive can compare the next request with them.
void WidgetDrawContext::SetFontState(int32_t mode, const FontProperties& properties,
                                     const ImageSet* new_texture) {
  if (in_begin) return;
  LastDrawMode = mode;
  font_state = properties;
  texture = new_texture;
}

void WidgetDrawContext::SetTopology(int32_t topology) {
  if (topology == g_topology) return;
  g_topology = topology;
  // The pending vertices were written for the old topology, so they are drawn before the renderer
  // switches.
  FlushIfPending();
  renderer->SetTopology(context_id, topology);
}

// A null image set is allowed: the renderer gets a null texture, and with g_bound_texture null the
// image-set draws return without writing.
bool WidgetDrawContext::BeginTextured(const ImageSet* image_set, uint32_t flags) {
  SetPrimitiveState(5, nullptr, image_set);
  renderer->SetTexture(context_id, 0, image_set ? image_set->GetRenderTexture() : nullptr);
  // The flags switch features off, so filtering and wrapping are on when their bits are clear.
  renderer->SetSampler(context_id, 0, (flags & kDrawFlagNoFilter) == 0,
                       (flags & kDrawFlagNoWrap) == 0);
  g_bound_texture = image_set;
  return true;
}

// Empties the batch without drawing it, so vertices still wanted must be flushed beforehand.
bool WidgetDrawContext::BeginQuadBatch() {
  g_batch_count = 0;
  // Matches no topology used here, so the next SetTopology call reaches the renderer and is not
  // taken for a repeat.
  g_topology = -1;
  SetPrimitiveState(6);
  return true;
}

bool WidgetDrawContext::BeginMode1() {
  SetPrimitiveState(1);
  g_batch_count = 0;
  return true;
}

void WidgetDrawContext::ResetTexture() {
  SetPrimitiveState(0);
  g_bound_texture = nullptr;
}

// Ends a line batch as EndPrimitive does, but leaves the transform and the bound image set as they
// are.
void WidgetDrawContext::EndLineBatch() {
  FlushIfPending();
  renderer->SetLineOutline(kNoColour, 0.0f);
  SetPrimitiveState(0);
}

void WidgetDrawContext::EndAndReleaseFont() {
  EndPrimitive();
  // EndPrimitive releases the font through SetPrimitiveState, which it does not call for every
  // mode and which does nothing during an opening; this covers those cases.
  font_state.Release();
}

// Reserves `count` vertices and returns where to write them. The count is raised at once, so the
// caller must fill every vertex it takes. `count` has to be below kWidgetBatchVertices, because
// the flush makes room for no more than one empty batch, and the pointer serves until the next
// flush.
WidgetVertex* WidgetDrawContext::TakeVertices(uint32_t count) {
  if (g_batch_count + count >= kWidgetBatchVertices) FlushDrawVerts();
  WidgetVertex* vertices = g_batch + g_batch_count;
  g_batch_count += count;
  return vertices;
}

// ---- Image sets ------------------------------------------------------------------------------

void WidgetDrawContext::WriteQuad(float x0, float y0, float x1, float y1,
                                  const ImageSetEntry& entry, uint32_t c, bool rotate) {
  // Two triangles, vertices 0 to 2 and 3 to 5, sharing the diagonal from (x0, y0) to (x1, y1);
  // those two corners are therefore written twice.
  WidgetVertex* v = TakeVertices(6);
  const float u0 = entry.u_min, v0 = entry.v_min, u1 = entry.u_max, v1 = entry.v_max;
  SetQuadVertex(v[0], x0, y0, c, u0, v0);
  SetQuadVertex(v[3], x0, y0, c, u0, v0);
  SetQuadVertex(v[2], x1, y1, c, u1, v1);
  SetQuadVertex(v[4], x1, y1, c, u1, v1);
  // Swaps the texture axes: v now runs across the quad and u runs down it. The diagonal corners
  // keep their uv, so only the other two differ.
  if (rotate) {
    SetQuadVertex(v[1], x1, y0, c, u0, v1);
    SetQuadVertex(v[5], x0, y1, c, u1, v0);
  } else {
    SetQuadVertex(v[1], x1, y0, c, u1, v0);
    SetQuadVertex(v[5], x0, y1, c, u0, v1);
  }
}

// True when an entry's natural size placed at `position` touches the clip rectangle; images
// wholly outside it are skipped.
bool WidgetDrawContext::EntryMeetsClip(const Vector2& position, const ImageSetEntry& entry) const {
  const WidgetRect& clip = clip_rect;
  // The comparisons include equality, so an image that just touches the clip edge is kept.
  return position.y <= clip.y + clip.height && clip.y <= position.y + entry.height &&
         position.x <= clip.x + clip.width && clip.x <= position.x + entry.width;
}

void WidgetDrawContext::DrawImageSetImage(const Vector2& position, int32_t image_index, uint32_t c,
                                          bool rotate) {
  // Index 0 stands for no image; DrawImageSetFrame relies on this for parts its style does not
  // have.
  if (image_index == 0 || g_bound_texture == nullptr) return;
  const ImageSetEntry* entry = g_bound_texture->GetEntry(image_index);
  if (entry == nullptr) return;
  if (!EntryMeetsClip(position, *entry)) return;
  // Rotation swaps the sides, so a 32 by 8 entry covers 8 by 32.
  const float w = rotate ? entry->height : entry->width;
  const float h = rotate ? entry->width : entry->height;
  // Comes before WriteQuad because it may flush, and the new quad belongs to the new topology.
  SetTopology(kQuadTopology);
  WriteQuad(position.x, position.y, position.x + w, position.y + h, *entry, c, rotate);
}

void WidgetDrawContext::DrawImageSetImageSized(const Vector2& position, const Vector2& size,
                                               int32_t image_index, uint32_t c) {
  if (image_index == 0 || g_bound_texture == nullptr) return;
  const ImageSetEntry* entry = g_bound_texture->GetEntry(image_index);
  if (entry == nullptr) return;
  if (!EntryMeetsClip(position, *entry)) return;
  SetTopology(kQuadTopology);
  WriteQuad(position.x, position.y, position.x + size.x, position.y + size.y, *entry, c, false);
}

void WidgetDrawContext::DrawImageSetImageTiled(const WidgetRect& rect, int32_t image_index,
                                               uint32_t c, bool rotate) {
  // The negated comparisons also turn away NaN sizes. DrawImageSetFrame depends on this when its
  // corners leave no room for an edge.
  if (image_index == 0 || !(rect.width > 0.0f) || !(rect.height > 0.0f)) return;
  if (g_bound_texture == nullptr) return;
  const ImageSetEntry* entry = g_bound_texture->GetEntry(image_index);
  if (entry == nullptr) return;
  // On an axis that is not tiled, the tile size becomes the rectangle's own size, which gives one
  // tile with the image stretched over it.
  float tile_w = rotate ? entry->height : entry->width;
  float tile_h = rotate ? entry->width : entry->height;
  // A tile size not above 0 would never advance: such a direction is drawn untiled.
  if ((entry->flags & ISHorizontalTile) == 0 || !(tile_w > 0.0f)) tile_w = rect.width;
  if ((entry->flags & ISVerticalTile) == 0 || !(tile_h > 0.0f)) tile_h = rect.height;
  SetTopology(kQuadTopology);
  const WidgetRect& clip = clip_rect;
  // Tiles are counted in integers: a float offset summed tile by tile stops growing once it is
  // 2^24 tiles long, and the loop would never end. The walk starts at the first tile that can
  // reach the clip rectangle and ends past it.
  TileSpan rows = VisibleTiles(rect.y, rect.height, tile_h, clip.y, clip.height);
  const TileSpan columns = VisibleTiles(rect.x, rect.width, tile_w, clip.x, clip.width);
  if (columns.end <= columns.first) return;
  // Limits the total: with 16384 columns, 2^22 / 16384 leaves at most 256 rows. The return above
  // keeps the divisor from being 0.
  rows.end = std::min(rows.end, rows.first + kMaxTiledQuads / (columns.end - columns.first));
  for (int64_t row = rows.first; row < rows.end; ++row) {
    // Worked out from the row number and not by adding up, so rounding errors do not build up
    // along the image.
    const double ty = static_cast<double>(row) * tile_h;
    const float y = static_cast<float>(rect.y + ty);
    // The last tile is shortened to end with the rectangle. With height 100 and tiles of 16, row 6
    // starts at 96 and is 4 high; WriteQuad still maps the entry's full uv range onto it.
    const float y1 = static_cast<float>(rect.y + ty + std::min<double>(tile_h, rect.height - ty));
    for (int64_t column = columns.first; column < columns.end; ++column) {
      const double tx = static_cast<double>(column) * tile_w;
      const float x = static_cast<float>(rect.x + tx);
      const float x1 = static_cast<float>(rect.x + tx + std::min<double>(tile_w, rect.width - tx));
      WriteQuad(x, y, x1, y1, *entry, c, rotate);
    }
  }
}

void WidgetDrawContext::DrawImageSetFrame(const ImageSet* image_set, const WidgetRect& rect,
                                          const FrameStyleImages& style, int32_t state, uint32_t c,
                                          const int32_t (&parts)[9]) {
  // Opens mode 5 the way BeginPrimitive does, with the identity as transform. The mode is recorded
  // after in_begin is cleared, also when the open batch is kept.
  if (!in_begin) {
    in_begin = true;
    if (LastDrawMode == 0) renderer->ResetState(context_id);
    const bool keep = LastDrawMode == 5 && image_set == texture && image_set == g_bound_texture &&
                      !MatricesDiffer(kIdentity, transform);
    if (!keep) {
      EndPrimitive();
      ApplyTransform(kIdentity);
      BeginQuadBatch();
      if (image_set != nullptr && (image_set != texture || image_set != g_bound_texture)) {
        BindTexture(image_set);
      }
    }
    in_begin = false;
    SetPrimitiveState(5, nullptr, image_set);
  }
  if (style.image_set == nullptr) return;
  int32_t image[9];
  float w[9];
  float h[9];
  for (int k = 0; k < 9; ++k) {
    // Each state has its own run of parts_per_state images: state 2 with 9 parts a state and part
    // 4 gives 2 * 9 + 4 = 22. The product is formed in 64 bits so it cannot overflow, and a
    // position outside the list gives image 0, which is not drawn.
    const int64_t at = static_cast<int64_t>(state) * style.parts_per_state + parts[k];
    image[k] = at >= 0 && at < style.image_count ? style.image_indices[at] : 0;
    const ImageSetEntry* entry = style.image_set->GetEntry(image[k]);
    w[k] = entry ? entry->width : 0.0f;
    h[k] = entry ? entry->height : 0.0f;
  }
  const float x = rect.x, y = rect.y, W = rect.width, H = rect.height;
  // The nine images form a grid, 0 to 2 along the top, 3 to 5 in the middle and 6 to 8 along the
  // bottom. Corners keep their natural size.
  DrawImageSetImage({x, y}, image[0], c, false);
  DrawImageSetImage({x + W - w[2], y}, image[2], c, false);
  DrawImageSetImage({x, y + H - h[6]}, image[6], c, false);
  DrawImageSetImage({x + W - w[8], y + H - h[6]}, image[8], c, false);
  // Edges and centre fill what the corners leave: a rectangle 100 wide with corners of 10 and 12
  // leaves 78 for the top edge. When the corners are wider than the rectangle the width goes
  // negative and the tiled draw returns.
  DrawImageSetImageTiled({x + w[0], y, W - w[0] - w[2], h[0]}, image[1], c, false);
  DrawImageSetImageTiled({x + w[6], y + H - h[6], W - w[6] - w[8], h[6]}, image[7], c, false);
  DrawImageSetImageTiled({x, y + h[0], w[3], H - h[0] - h[6]}, image[3], c, false);
  DrawImageSetImageTiled({x + W - w[5], y + h[0], w[5], H - h[0] - h[6]}, image[5], c, false);
  DrawImageSetImageTiled({x + w[3], y + h[0], W - w[3] - w[5], H - h[0] - h[6]}, image[4], c,
                         false);
}

// ---- Lines, polygons, meshes -----------------------------------------------------------------

void WidgetDrawContext::BindMaterial(const void* line_material) {
  // A null material leaves the stage and its sampler untouched.
  if (line_material == nullptr) return;
  GetRenderContext().SetStageResource(context_id, 0, 0, line_material, 0);
  renderer->SetSampler(context_id, 0, true, true);
}

void WidgetDrawContext::DrawLine(PointArrayView points, uint32_t c, float width,
                                 const Vector2& offset, float scale, bool closed,
                                 const void* line_material, const float (&uv)[2]) {
  const uint64_t n = points.count;
  if (n < 2) return;
  // Six vertices a segment; a closed line has one segment more, from the last point back to the
  // first. Four points need 18 vertices open and 24 closed.
  const uint64_t request = closed ? 6 * n : 6 * (n - 1);
  if (request >= kWidgetBatchVertices) {
    LogPrintf(ERROR, GUI,
              "Line with %d vertices (%zd points) is too long, %d is max verts per primitive",
              static_cast<int>(request), static_cast<size_t>(n), kWidgetBatchVertices);
    return;
  }
  // Taken before the material is bound, since making room may flush, and the earlier vertices must
  // be drawn with the earlier material.
  WidgetVertex* out = TakeVertices(static_cast<uint32_t>(request));
  BindMaterial(line_material);
  WriteThickLine(out, points.data, static_cast<uint32_t>(n), closed, c, width * scale * 0.5f, scale,
                 offset, uv);
}

void WidgetDrawContext::WriteMesh(PointArrayView points, const uint32_t* indices,
                                  uint64_t index_count, uint32_t c, const Vector2& offset,
                                  float scale, const void* mesh_material, float uv_scale) {
  // The whole count is compared: cutting it to 32 bits first would let a huge list through.
  if (index_count >= kWidgetBatchVertices) {
    LogPrintf(ERROR, GUI,
              "TriMesh/Polygon with %zd indices (%zd points) is too big, %d is max verts "
              "(indices) per primitive",
              static_cast<size_t>(index_count), static_cast<size_t>(points.count),
              kWidgetBatchVertices);
    return;
  }
  // The indices are checked in a pass of their own, before any vertex is taken: TakeVertices
  // raises the count at once, so giving up halfway would leave unwritten vertices in the batch.
  for (uint64_t k = 0; k < index_count; ++k) {
    if (indices[k] >= points.count) {
      LogPrintf(ERROR, GUI, "TriMesh index %u is out of range (%zd points), nothing drawn",
                indices[k], static_cast<size_t>(points.count));
      return;
    }
  }
  // Past this point there is at least one valid index, so p[0] below exists.
  if (index_count == 0) return;
  WidgetVertex* out = TakeVertices(static_cast<uint32_t>(index_count));
  BindMaterial(mesh_material);
  const Vector2* p = points.data;
  for (uint64_t k = 0; k < index_count; ++k) {
    const Vector2& point = p[indices[k]];
    const Vector2 placed = Place(point, scale, offset);
    // The uv is the distance from the first point, measured before scale and offset, so the
    // texture moves with the shape. For a point (30, 20), a first point (10, 10) and a uv_scale of
    // 0.05 it is (1.0, 0.5).
    out[k] = WidgetVertex{placed.x,
                          placed.y,
                          c,
                          (point.x - p[0].x) * uv_scale,
                          (point.y - p[0].y) * uv_scale,
                          0.0f,
                          0.0f,
                          kMeshEdgeDistance};
  }
}

void WidgetDrawContext::DrawPolygon(PointArrayView points, uint32_t c, const Vector2& offset,
                                    float scale, const void* polygon_material, float uv_scale) {
  // Also keeps the unsigned points.count - 2 below from wrapping round.
  if (points.count < 3) return;
  // A polygon too big for the batch is refused before its triangulation costs anything.
  const uint64_t index_count = 3 * (points.count - 2);
  if (index_count >= kWidgetBatchVertices) {
    // Called for its error message: it returns at its size check, before the null index list is
    // read.
    WriteMesh(points, nullptr, index_count, c, offset, scale, polygon_material, uv_scale);
    return;
  }
  // A convex outline needs no ear search: its fan covers the same area.
  if (IsStrictlyConvex(points.data, points.count)) {
    // The size test above keeps this request below the batch limit that TakeVertices needs.
    WidgetVertex* out = TakeVertices(static_cast<uint32_t>(index_count));
    BindMaterial(polygon_material);
    WriteFan(out, points.data, points.count, c, offset, scale, uv_scale);
    return;
  }
  // Large enough for the largest polygon that gets here: index_count is below
  // kWidgetBatchVertices, dividing by 3 loses at most 2, and the added 2 gives back 6.
  uint32_t indices[3 * (kWidgetBatchVertices / 3 + 2)];
  TriangleIndexList list{indices, 0};
  if (!SharedTriangulator().Triangulate(Polygon2D{points.data, points.count}, list)) {
    LogPrintf(ERROR, GUI, "DrawPolygon triangulation failed, is the polygon degenerated?");
    return;
  }
  WriteMesh(points, indices, list.count, c, offset, scale, polygon_material, uv_scale);
}

void WidgetDrawContext::FillPolygon(PointArrayView points, uint32_t c, const Vector2& offset,
                                    float scale) {
  // Mode 7 carries no material, so null is passed both here and to DrawPolygon.
  if (!in_begin) OpenPlainMode(7, kIdentity, nullptr);
  DrawPolygon(points, c, offset, scale, nullptr, 1.0f);
}

void WidgetDrawContext::FillPolygonTextured(PointArrayView points, uint32_t c,
                                            const Vector2& offset, float scale,
                                            const void* polygon_material, float uv_scale) {
  // The material goes to both calls: opening the mode ends the batch when the material changes,
  // and the drawing below binds it.
  if (!in_begin) OpenPlainMode(8, kIdentity, polygon_material);
  DrawPolygon(points, c, offset, scale, polygon_material, uv_scale);
}

void WidgetDrawContext::DrawTriMesh(PointArrayView points, IndexArrayView indices, uint32_t c,
                                    const Vector2& offset, float scale) {
  if (!in_begin) OpenPlainMode(7, kIdentity, nullptr);
  WriteMesh(points, indices.data, indices.count, c, offset, scale, nullptr, 1.0f);
}

void WidgetDrawContext::DrawTriMeshTextured(PointArrayView points, IndexArrayView indices,
                                            uint32_t c, const Vector2& offset, float scale,
                                            const void* mesh_material, float uv_scale) {
  if (!in_begin) OpenPlainMode(8, kIdentity, mesh_material);
  WriteMesh(points, indices.data, indices.count, c, offset, scale, mesh_material, uv_scale);
}

// ---- Images and effects ----------------------------------------------------------------------

void WidgetDrawContext::DrawImage(const WidgetTexture* image, const float* uv,
                                  const WidgetRect& rect, const float* image_colour, uint32_t flags,
                                  const WidgetMaskParameters* mask,
                                  const WidgetMatrix& image_transform, bool snap) {
  const WidgetRect drawn = snap ? SnapToPixels(rect) : rect;
  // Opening mode 10 from another mode ends that mode and draws its pending vertices, so the image,
  // which bypasses the batch, lands on top of what was requested earlier.
  if (!in_begin) OpenPlainMode(10, image_transform, nullptr);
  renderer->DrawImage(context_id, image, uv, image_colour, flags, drawn, mask, snap);
}

void WidgetDrawContext::DrawEffect(const WidgetEffectParameters& parameters) {
  if (!in_begin) OpenPlainMode(9, kIdentity, nullptr);
  renderer->DrawEffect(context_id, parameters);
}

// ---- Text ------------------------------------------------------------------------------------

void WidgetDrawContext::BeginTextPrimitive(const FontProperties& properties, int32_t clip_mode,
                                           const WidgetRect* clip,
                                           const WidgetMatrix& text_transform) {
  if (in_begin) return;
  in_begin = true;
  if (LastDrawMode == 0) renderer->ResetState(context_id);
  // With the same transform and style the text block stays open, and the font is not ended and
  // begun again.
  if (LastDrawMode == 3 && !MatricesDiffer(text_transform, transform) &&
      SameTextStyle(properties, font_state)) {
    in_begin = false;
    return;
  }
  // font_state still holds the previous font here, so the font that began the block is the one
  // told to end it.
  EndPrimitive();
  ApplyTransform(text_transform);
  if (properties.font != nullptr) {
    // The clip is in screen units; the font clips in the bound target's pixels, which the base
    // transform moves to (a nested render target's origin).
    WidgetRect target_clip;
    if (clip != nullptr) {
      // Shifts a copy, so the caller's rectangle is unchanged. With a base translation of (100,
      // 50), a clip at (10, 20) becomes (110, 70).
      target_clip = *clip;
      target_clip.x += base_transform[0][3];
      target_clip.y += base_transform[1][3];
    }
    properties.font->BeginText(context_id, clip_mode, clip != nullptr ? &target_clip : nullptr, 0,
                               text_parameter, &properties.style);
  }
  in_begin = false;
  // Records the properties once in_begin is clear, so that EndPrimitive can later find the font to
  // end.
  SetFontState(3, properties, nullptr);
}

namespace {
// A size of 24 with a native height of 16 gives 1.5. Sizes under 0.0001, negative ones and NaN
// give 0.
float TextScale(const WidgetFont& font, float size) {
  return size >= 0.0001f ? size / font.GetNativeHeight() : 0.0f;
}
}  // namespace

void WidgetDrawContext::DrawText(const FontProperties& properties, const Vector2& position,
                                 float size, const char16_t* text, int32_t length, uint32_t c,
                                 float extra) {
  // Opens nothing itself: BeginTextPrimitive has to come first, as in DrawTextWithFont. The mode
  // and the batch are not touched.
  WidgetFont* font = properties.font;
  if (font == nullptr) return;
  const float scale = TextScale(*font, size);
  font->DrawTextWide(context_id, position.x, position.y, text, length, c, extra, scale, scale);
}

void WidgetDrawContext::DrawTextVariant(const FontProperties& properties, const Vector2& position,
                                        float size, const char* text, int32_t length, uint32_t c,
                                        float extra) {
  WidgetFont* font = properties.font;
  if (font == nullptr) return;
  const float scale = TextScale(*font, size);
  font->DrawText(context_id, position.x, position.y, text, length, c, extra, scale, scale);
}

// Ends the block on the font passed in. Unlike EndPrimitive it leaves the transform as it is.
void WidgetDrawContext::EndTextPrimitive(const FontProperties& properties) {
  if (properties.font != nullptr) properties.font->EndText(context_id);
  SetPrimitiveState(0);
  renderer->ResetState(context_id);
}

void WidgetDrawContext::DrawTextWithFont(WidgetFont* font, const Vector2& position, float size,
                                         const char* text, int32_t length, uint32_t c,
                                         float extra) {
  FontProperties properties;
  properties.SetFont(font);
  BeginTextPrimitive(properties, 2, &clip_rect, kIdentity);
  // Draws with font_state, the copy recorded by the begin call. The block is left open, so a
  // following call with the same font can go on in it.
  DrawTextVariant(font_state, position, size, text, length, c, extra);
}

WidgetTextSize* MeasureTextSize(WidgetTextSize* out, const FontProperties& properties,
                                const char16_t* text, int32_t length, float size) {
  // A null font measures as 0 by 0. Otherwise the scale is the requested size over the native
  // height, so 24 over 16 measures at 1.5.
  WidgetFont* font = properties.font;
  if (font == nullptr) {
    *out = WidgetTextSize{0.0f, 0.0f};
    return out;
  }
  font->MeasureTextWide(text, length, *out, size / font->GetNativeHeight(), &properties.style);
  return out;
}

WidgetTextSize* MeasureTextSizeWithFont(WidgetTextSize* out, WidgetFont* font, const char* text,
                                        int32_t length, float size) {
  if (font == nullptr) {
    *out = WidgetTextSize{0.0f, 0.0f};
    return out;
  }
  // Passes no style, unlike MeasureTextSize, because the caller supplies just a font.
  font->MeasureText(text, length, *out, size / font->GetNativeHeight(), nullptr);
  return out;
}

// The first GetWidgetBatchCount() vertices are the pending ones; what lies behind them is left
// over from earlier batches.
const WidgetVertex* GetWidgetBatch() {
  return g_batch;
}
uint32_t GetWidgetBatchCount() {
  return g_batch_count;
}
const ImageSet* GetBoundImageSet() {
  return g_bound_texture;
}
int32_t GetCurrentWidgetTopology() {
  return g_topology;
}

// Drops pending vertices without drawing them and tells neither the renderer nor a context, so
// both must be brought into line separately.
void ResetWidgetDrawState() {
  g_batch_count = 0;
  g_bound_texture = nullptr;
  g_topology = 0;
}

}  // namespace tsr
