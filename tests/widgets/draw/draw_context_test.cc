/*
 * Drives the widget drawing context against a renderer that records its calls and vertices, then
 * compares both with values worked out by hand or by a plain reimplementation of the formulas.
 * Batched drawing only gathers vertices in shared state; they reach the recorder when the batch
 * fills, another primitive opens or the primitive is ended, so a test ends the primitive before it
 * reads the vertices. Because that state outlives a single context, the fixture resets it for each
 * test, and loops over cases reset it again where one case could affect the next. Warnings are
 * checked through captured log text.
 */
#include "widgets/draw/draw_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/files/resource_names.h"
#include "support/process/capture_log.h"
#include "system/geometry/polygon.h"
#include "widgets/draw/recording_widget_renderer.h"
#include "widgets/imageset/image_set.h"

namespace tsr {
namespace {

using Calls = std::vector<std::string>;

// Three rows of four: the fourth column holds the translation, as the (5, 6) matrix further down
// shows.
const WidgetMatrix kIdentityMatrix = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

// Gives each test an empty batch, a context tied to the recorder and four images that differ in
// tile flags and size. The tests expect exact call lists, so nothing may be drawn during set-up.
class DrawContextTest : public testing::Test {
 protected:
  // The batch state is reset first because it is shared and may still hold what an earlier test
  // left. The clip of 4096 units is wide enough to leave the ordinary cases uncut; the test about
  // clipped rows narrows it itself.
  DrawContextTest() {
    ResetWidgetDrawState();
    context_.renderer = &renderer_;
    context_.clip_rect = {0.0f, 0.0f, 4096.0f, 4096.0f};
    // An entry lists its flags, the left, top, right and bottom texture coordinates, then width
    // and height. This one is a 10 x 10 quad showing the texture's top-left quarter.
    icon_ = set_.AddImage("icon", ImageSetEntry{0, 0.0f, 0.0f, 0.5f, 0.5f, 10.0f, 10.0f});
    tile_ = set_.AddImage("tile", ImageSetEntry{ISHorizontalTile | ISVerticalTile, 0.5f, 0.5f, 1.0f,
                                                1.0f, 4.0f, 4.0f});
    plain_ = set_.AddImage("plain", ImageSetEntry{0, 0.0f, 0.5f, 0.5f, 1.0f, 4.0f, 4.0f});
    // Both tile flags with a width of 0: dividing a rectangle by this width would give no usable
    // tile count, so the width has to be treated as untiled.
    empty_tile_ = set_.AddImage("empty", ImageSetEntry{ISHorizontalTile | ISVerticalTile, 0.0f,
                                                       0.0f, 1.0f, 1.0f, 0.0f, 4.0f});
  }
  // The destructor body runs before the members are destroyed, so a primitive a test left open can
  // still reach the recorder here.
  ~DrawContextTest() override { context_.EndAndReleaseFont(); }

  // Counts vertices waiting in the batch, not quads or batches: one quad adds 6.
  uint32_t Pending() const { return GetWidgetBatchCount(); }

  // Declared before the context, which keeps a plain pointer to it, so it is destroyed after the
  // context.
  test::RecordingWidgetRenderer renderer_;
  WidgetDrawContext context_;
  ImageSet set_;
  int32_t icon_ = 0;
  int32_t tile_ = 0;
  int32_t plain_ = 0;
  int32_t empty_tile_ = 0;
};

TEST_F(DrawContextTest, QuadBatchHoldsAtMost399Quads) {
  struct Case {
    int quads;
    Calls draws;  // DrawVertices calls before the end
    uint32_t pending;
  };
  // 399 quads make 399 * 6 = 2394 vertices and stay pending. One more would reach 2400, so the
  // full batch is sent first and only the new quad's 6 remain: the batch never holds 2400 itself.
  const Case cases[] = {{399, {}, 2394}, {400, {"DrawVertices 2394"}, 6}};
  for (const Case& c : cases) {
    ResetWidgetDrawState();
    // The context remembers its open mode apart from the shared batch. Both go back to the start
    // so that the next call opens a primitive instead of continuing one.
    context_.LastDrawMode = 0;
    context_.BeginPrimitive(6, &set_, kIdentityMatrix);
    renderer_.calls.clear();
    for (int i = 0; i < c.quads; ++i) context_.DrawImageSetImage({1.0f, 2.0f}, icon_, 1, false);
    Calls draws;
    for (const std::string& call : renderer_.calls) {
      // A match at position 0 means the call starts with this text; state calls made by a flush
      // are left out of the comparison.
      if (call.rfind("DrawVertices", 0) == 0) draws.push_back(call);
    }
    EXPECT_EQ(draws, c.draws) << c.quads;
    EXPECT_EQ(Pending(), c.pending) << c.quads;
    context_.EndPrimitive();
    EXPECT_EQ(Pending(), 0u);
  }
}

TEST_F(DrawContextTest, OpeningAQuadBatchAndItsQuadLayout) {
  context_.BeginPrimitive(6, &set_, kIdentityMatrix);
  EXPECT_EQ(renderer_.calls,
            (Calls{"ResetState", "SetPipeline 11100", "SetTexture 0", "SetSampler 0 1 0"}));
  renderer_.calls.clear();
  // Both quads go into one batch, so a single DrawVertices of 12 follows. The last argument set to
  // true transposes the image: the positions keep their order while u and v trade places, so the
  // top-right corner takes (0, 0.5) instead of (0.5, 0).
  context_.DrawImageSetImage({1.0f, 2.0f}, icon_, 0xFF112233, false);
  context_.DrawImageSetImage({0.0f, 0.0f}, icon_, 0xFF112233, true);
  context_.EndPrimitive();
  EXPECT_EQ(renderer_.calls, (Calls{"SetTopology 3", "DrawVertices 12"}));
  ASSERT_EQ(renderer_.drawn.size(), 12u);
  // Each quad is two triangles in the order top-left, top-right, bottom-right, then top-left,
  // bottom-right, bottom-left. Other tests rely on this order when they pick single vertices by
  // index.
  const float expected[12][4] = {{1, 2, 0, 0}, {11, 2, 0.5, 0},    {11, 12, 0.5, 0.5},
                                 {1, 2, 0, 0}, {11, 12, 0.5, 0.5}, {1, 12, 0, 0.5},
                                 {0, 0, 0, 0}, {10, 0, 0, 0.5},    {10, 10, 0.5, 0.5},
                                 {0, 0, 0, 0}, {10, 10, 0.5, 0.5}, {0, 10, 0.5, 0}};
  for (int i = 0; i < 12; ++i) {
    const WidgetVertex& v = renderer_.drawn[i];
    EXPECT_EQ(v.x, expected[i][0]) << i;
    EXPECT_EQ(v.y, expected[i][1]) << i;
    EXPECT_EQ(v.u, expected[i][2]) << i;
    EXPECT_EQ(v.v, expected[i][3]) << i;
    EXPECT_EQ(v.color, 0xFF112233u);
  }
}

TEST_F(DrawContextTest, SameImageSetTwiceMakesNoStateCall) {
  // All nine frame parts point at the same untiled icon, so a frame is nine quads. Two frames stay
  // far below the batch limit and no flush can add a call.
  const int32_t parts[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  const int32_t indices[1] = {icon_};
  const FrameStyleImages style{&set_, indices, 1, 1};
  // Mode 5 is opened by the frame call itself, mode 6 by an explicit begin. Both must notice that
  // the image set and matrix are unchanged.
  for (int mode : {5, 6}) {
    ResetWidgetDrawState();
    context_.LastDrawMode = 0;
    auto draw = [&] {
      if (mode == 6) {
        context_.BeginPrimitive(6, &set_, kIdentityMatrix);
        context_.DrawImageSetImage({0, 0}, icon_, 1, false);
      } else {
        context_.DrawImageSetFrame(&set_, {0, 0, 20, 20}, style, 0, 1, parts);
      }
    };
    draw();
    // The first draw has opened the mode and made its state calls. Whatever is recorded after this
    // point comes from the second draw alone, which should only add vertices.
    renderer_.calls.clear();
    draw();
    EXPECT_EQ(renderer_.calls, Calls{}) << mode;
    context_.EndPrimitive();
  }
}

TEST_F(DrawContextTest, NinePartFrameLayout) {
  const int32_t parts[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  // Corners 2x3, edges 2x3 tiled, centre tiled.
  ImageSet frame;
  // The images are added in order and their indices kept, so part k of the frame uses image k.
  int32_t indices[9];
  for (int k = 0; k < 9; ++k) {
    indices[k] = frame.AddImage(
        nullptr, ImageSetEntry{ISHorizontalTile | ISVerticalTile, 0, 0, 1, 1, 2.0f, 3.0f});
  }
  const FrameStyleImages style{&frame, indices, 9, 9};
  context_.DrawImageSetFrame(&frame, {10, 20, 10, 12}, style, 0, 7, parts);
  context_.EndPrimitive();
  // Corners: 4 quads; top and bottom: width 6 in tiles of 2 = 3 each; left and right: height 6
  // in tiles of 3 = 2 each; centre 3 x 2.
  EXPECT_EQ(renderer_.drawn.size(), 6u * (4 + 3 + 3 + 2 + 2 + 6));
  // Corners are emitted before edges and centre, one quad each, so vertex 6 opens the second
  // corner and vertex 12 the third: x = 10 + 10 - 2 = 18 and y = 20 + 12 - 3 = 29.
  EXPECT_EQ(renderer_.drawn[6].x, 18.0f);   // top-right corner at x + W - w(2)
  EXPECT_EQ(renderer_.drawn[12].y, 29.0f);  // bottom-left corner at y + H - h(6)
}

TEST_F(DrawContextTest, TiledImagesWithoutTilingOrWithAZeroTileAreOneQuad) {
  struct Case {
    int32_t index;
    WidgetRect rect;
    size_t quads;
  };
  // Partial tiles count as whole quads: 10 / 4 and 9 / 4 both round up to 3. The 3 x 3 case must
  // stay last, because the checks after the loop read the vertices it leaves behind.
  const Case cases[] = {
      {plain_, {0, 0, 10, 9}, 1},       // neither tile flag
      {empty_tile_, {0, 0, 10, 8}, 2},  // width 0: untiled across, tiles of 4 down
      {tile_, {0, 0, 0, 9}, 0},         // an empty rectangle draws nothing
      {tile_, {0, 0, 10, 9}, 9},        // 3 x 3 tiles, partial at the right and bottom
  };
  for (const Case& c : cases) {
    ResetWidgetDrawState();
    renderer_.drawn.clear();
    context_.LastDrawMode = 0;
    context_.BeginPrimitive(6, &set_, kIdentityMatrix);
    context_.DrawImageSetImageTiled(c.rect, c.index, 1, false);
    context_.EndPrimitive();
    EXPECT_EQ(renderer_.drawn.size(), 6 * c.quads) << c.index;
  }
  // The last partial tile squeezes the whole image: its right edge is the rectangle's.
  EXPECT_EQ(renderer_.drawn[6 * 8 + 2].x, 10.0f);
  // Quad 8 is the bottom-right tile and vertex 2 its bottom-right corner. The tile spans x from 8
  // to 10 only, yet u reaches 1.0, the image's full right edge, so the picture is squeezed and not
  // cut.
  EXPECT_EQ(renderer_.drawn[6 * 8 + 2].u, 1.0f);
}

TEST_F(DrawContextTest, TiledImagesPastTwoToTheTwentyFourTilesEndAndDrawOnlyTheClippedRows) {
  // 2^24 + 16 rows of 4-unit tiles in one column: a float row offset stops growing at 2^26.
  const float height = 67108864.0f + 64.0f;
  // Floats just above 2^26 are 8 apart, so adding 4 to 2^26 gives 2^26 again and a loop that steps
  // a float offset would never end. The clip starts 16 units before that point and reaches past
  // the rectangle's bottom, so the rows on both sides of it are drawn, up to the last.
  context_.clip_rect = {0.0f, 67108864.0f - 16.0f, 4.0f, 4096.0f};
  context_.LastDrawMode = 0;
  context_.BeginPrimitive(6, &set_, kIdentityMatrix);
  context_.DrawImageSetImageTiled({0.0f, 0.0f, 4.0f, height}, tile_, 1, false);
  context_.EndPrimitive();
  // Rows 2^24 - 5 (its bottom touches the clip's top) to the last, 2^24 + 15.
  EXPECT_EQ(renderer_.drawn.size(), 6u * 21u);
}

// A zigzag whose neighbouring points always differ, so each segment has a length and only the
// number of points decides the outcome.
std::vector<Vector2> Points(size_t count) {
  std::vector<Vector2> points(count);
  for (size_t i = 0; i < count; ++i) points[i] = {static_cast<float>(i), (i % 2) ? 5.0f : 0.0f};
  return points;
}

TEST_F(DrawContextTest, LineLengthLimit) {
  struct Case {
    size_t points;
    bool closed;
    uint32_t pending;
    const char* message;
  };
  // An open line has one segment fewer than points, a closed one as many, at 6 vertices each: 400
  // open points give 399 * 6 = 2394, while 401 open or 400 closed give 2400 and are refused. A
  // refused line adds no vertices at all, not a shortened run. A single point has no segment and
  // is skipped without a message.
  const Case cases[] = {
      {400, false, 2394, nullptr},
      {401, false, 0,
       "Line with 2400 vertices (401 points) is too long, 2400 is max verts per primitive"},
      {400, true, 0,
       "Line with 2400 vertices (400 points) is too long, 2400 is max verts per primitive"},
      {1, false, 0, nullptr},
  };
  const float uv[2] = {1.0f, 0.1f};
  for (const Case& c : cases) {
    ResetWidgetDrawState();
    context_.LastDrawMode = 0;
    context_.BeginPrimitive(1, nullptr, kIdentityMatrix);
    const std::vector<Vector2> points = Points(c.points);
    const std::string log = test::CaptureLog([&] {
      context_.DrawLine({points.data(), points.size()}, 1, 2.0f, {0, 0}, 1.0f, c.closed, nullptr,
                        uv);
    });
    EXPECT_EQ(Pending(), c.pending) << c.points;
    if (c.message) {
      EXPECT_NE(log.find(c.message), std::string::npos) << log;
    } else {
      EXPECT_EQ(log, "");
    }
    context_.EndPrimitive();
  }
}

TEST_F(DrawContextTest, ThickPolylineCornerIsMitred) {
  const Vector2 points[] = {{0, 0}, {10, 0}, {10, 10}};
  const float uv[2] = {1.0f, 0.5f};
  context_.BeginPrimitive(1, nullptr, kIdentityMatrix);
  context_.DrawLine({points, 3}, 0xFFFFFFFF, 2.0f, {0, 0}, 1.0f, false, nullptr, uv);
  context_.EndPrimitive();
  ASSERT_EQ(renderer_.drawn.size(), 12u);
  // Half the width is 1. The normals (0, -1) and (1, 0) meet in a mitre along (1, -1), lengthened
  // to the square root of 2 so that both edges stay 1 away: the outer corner is (11, -1), the
  // inner (9, 1). The columns are x, y, u, v and edge distance; v at the corner is the length 10
  // times 0.5.
  const float expected[6][5] = {{0, -1, 1, 0, 1}, {11, -1, 1, 5, 1}, {9, 1, 0, 5, -1},
                                {0, -1, 1, 0, 1}, {9, 1, 0, 5, -1},  {0, 1, 0, 0, -1}};
  for (int i = 0; i < 6; ++i) {
    const WidgetVertex& v = renderer_.drawn[i];
    EXPECT_NEAR(v.x, expected[i][0], 1e-5) << i;
    EXPECT_NEAR(v.y, expected[i][1], 1e-5) << i;
    EXPECT_EQ(v.u, expected[i][2]) << i;
    EXPECT_EQ(v.v, expected[i][3]) << i;
    EXPECT_EQ(v.edge_distance, expected[i][4]) << i;
  }
  // The second segment continues the running distance.
  EXPECT_EQ(renderer_.drawn[7].v, 10.0f);
  // Ending the line primitive puts the outline back to 0 as its last call, so the setting does not
  // carry over to later drawing.
  EXPECT_EQ(renderer_.calls.back(), "SetLineOutline 0");
}

// Lines long enough to fill several vector steps, with a zero-length segment, a sharp turn and
// a last step that is only partly used, follow the one-segment formulas corner by corner.
TEST_F(DrawContextTest, LongLinesFollowTheSegmentFormulas) {
  // The repeated (10, 0) is the zero-length segment, and the turn back at (12, 6) is the sharp
  // one. Nine points give 8 segments open and 9 closed, neither a multiple of four.
  const std::vector<Vector2> points = {{0, 0},  {10, 0},  {10, 0}, {20, 5}, {12, 6},
                                       {30, 9}, {31, 30}, {5, 25}, {-4, 11}};
  const float uv[2] = {0.75f, 0.25f};
  const float scale = 1.5f;
  const Vector2 offset = {3, -2};
  for (const bool closed : {false, true}) {
    renderer_.drawn.clear();
    context_.BeginPrimitive(1, nullptr, kIdentityMatrix);
    context_.DrawLine({points.data(), points.size()}, 0xFF102030, 4.0f, offset, scale, closed,
                      nullptr, uv);
    context_.EndPrimitive();
    const size_t n = points.size();
    const size_t segments = closed ? n : n - 1;
    ASSERT_EQ(renderer_.drawn.size(), 6 * segments);
    const auto next = [n](size_t i) { return (i + 1) % n; };
    std::vector<Vector2> s(segments);
    for (size_t i = 0; i < segments; ++i) {
      double dx = points[next(i)].x - points[i].x;
      double dy = points[next(i)].y - points[i].y;
      const double length = std::sqrt(dx * dx + dy * dy);
      // A zero-length segment keeps a zero normal instead of dividing by 0. Its neighbours' mitres
      // then reduce to the normal of the one real segment beside each point.
      if (length > 0) dx /= length, dy /= length;
      s[i] = {static_cast<float>(dy), static_cast<float>(-dx)};
    }
    const auto normalised = [](Vector2 a, Vector2 b) {
      Vector2 sum = {a.x + b.x, a.y + b.y};
      const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y);
      return length > 0 ? Vector2{sum.x / length, sum.y / length} : sum;
    };
    std::vector<Vector2> m(n);
    for (size_t i = 1; i + 1 < n; ++i) m[i] = normalised(s[i - 1], s[i]);
    // Segment n - 1 exists only in a closed line, where it joins the last point to the first. Open
    // ends have one neighbour and use its normal unchanged.
    m[0] = closed ? normalised(s[n - 1], s[0]) : s[0];
    m[n - 1] = closed ? normalised(s[n - 2], s[n - 1]) : s[n - 2];
    const float h = 4.0f * scale * 0.5f;
    float distance = 0;
    for (size_t i = 0; i < segments; ++i) {
      const size_t j = next(i);
      const auto corner = [&](size_t k, float side) {
        // The floor of 0.1 keeps a corner within ten half widths of its point. The sharp turn
        // gives about 0.14 and stays above it; the zero-length segment gives 0 and takes the
        // floor, so with h = 3 its corners lie 30 units out.
        const float cosine = std::max(m[k].x * s[i].x + m[k].y * s[i].y, 0.1f);
        return Vector2{points[k].x * scale + offset.x + side * m[k].x * (h / cosine),
                       points[k].y * scale + offset.y + side * m[k].y * (h / cosine)};
      };
      const float dx = points[j].x - points[i].x;
      const float dy = points[j].y - points[i].y;
      // The running distance is measured on the points before scaling: the first segment adds 10 *
      // 0.25 = 2.5 whatever the scale of 1.5.
      const float v_end = distance + std::sqrt(dx * dx + dy * dy) * uv[1];
      const Vector2 at[6] = {corner(i, 1), corner(j, 1),  corner(j, -1),
                             corner(i, 1), corner(j, -1), corner(i, -1)};
      const float v[6] = {distance, v_end, v_end, distance, v_end, distance};
      for (int k = 0; k < 6; ++k) {
        const WidgetVertex& got = renderer_.drawn[6 * i + k];
        // Vertices 0, 1 and 3 are the ones built with side +1; the other three lie on the inner
        // edge and have u = 0.
        const bool outer = k < 2 || k == 3;
        EXPECT_NEAR(got.x, at[k].x, 1e-4) << closed << " segment " << i << " vertex " << k;
        EXPECT_NEAR(got.y, at[k].y, 1e-4) << closed << " segment " << i << " vertex " << k;
        EXPECT_EQ(got.color, 0xFF102030u);
        EXPECT_EQ(got.u, outer ? uv[0] : 0.0f);
        EXPECT_NEAR(got.v, v[k], 1e-4) << closed << " segment " << i << " vertex " << k;
        // The edge distance is half the width even where the mitre pushes the corner further out.
        EXPECT_EQ(got.edge_distance, outer ? h : -h);
      }
      distance = v_end;
    }
  }
}

TEST_F(DrawContextTest, PolygonsAndMeshes) {
  const Vector2 triangle[] = {{0, 0}, {10, 0}, {0, 10}};
  // Two points enclose no area: nothing is queued, and the call list at the end shows just one
  // opening.
  context_.FillPolygon({triangle, 2}, 1, {0, 0}, 1.0f);
  EXPECT_EQ(Pending(), 0u);
  context_.FillPolygon({triangle, 3}, 1, {5, 5}, 2.0f);
  EXPECT_EQ(Pending(), 3u);
  context_.EndPrimitive();
  ASSERT_EQ(renderer_.drawn.size(), 3u);
  for (const WidgetVertex& v : renderer_.drawn) {
    EXPECT_EQ(v.edge_distance, kMeshEdgeDistance);
    // With scale 2 and offset 5, x = 0 lands on 5 and x = 10 on 25: scaling comes before the
    // offset.
    EXPECT_TRUE(v.x == 5.0f || v.x == 25.0f);
  }
  EXPECT_EQ(renderer_.calls,
            (Calls{"ResetState", "SetPipeline 00100", "DrawMeshVertices 3", "ResetState"}));
}

TEST_F(DrawContextTest, ConvexPolygonsAreFannedFromTheirFirstPoint) {
  // Small outlines are tested corner by corner, larger ones four corners at a time.
  std::vector<Vector2> dodecagon;
  for (int k = 0; k < 12; ++k) {
    // The step is a twelfth of a full turn in radians.
    const float angle = 0.5235988f * static_cast<float>(k);
    dodecagon.push_back({10 + 10 * std::cos(angle), 10 + 10 * std::sin(angle)});
  }
  const std::vector<Vector2> hexagon = {{10, 0}, {20, 5}, {20, 15}, {10, 20}, {0, 15}, {0, 5}};
  for (const std::vector<Vector2>& outline : {hexagon, dodecagon}) {
    renderer_.drawn.clear();
    context_.FillPolygonTextured({outline.data(), outline.size()}, 0x80FFFFFF, {1, 2}, 2.0f,
                                 nullptr, 0.5f);
    context_.EndPrimitive();
    ASSERT_EQ(renderer_.drawn.size(), 3 * (outline.size() - 2));
    for (size_t t = 0; t + 2 < outline.size(); ++t) {
      // A fan over n points has n - 2 triangles, all sharing point 0: 4 for the hexagon and 10 for
      // the dodecagon.
      const size_t corners[3] = {0, t + 1, t + 2};
      for (size_t k = 0; k < 3; ++k) {
        const Vector2& p = outline[corners[k]];
        const WidgetVertex& got = renderer_.drawn[3 * t + k];
        EXPECT_EQ(got.x, p.x * 2 + 1) << t << " " << k;
        EXPECT_EQ(got.y, p.y * 2 + 2) << t << " " << k;
        // Texture coordinates are taken from the unscaled outline relative to its first point. For
        // the hexagon's (20, 15) the position is (41, 32), while u = 10 * 0.5 = 5 and v = 15 * 0.5
        // = 7.5.
        EXPECT_EQ(got.u, (p.x - outline[0].x) * 0.5f) << t << " " << k;
        EXPECT_EQ(got.v, (p.y - outline[0].y) * 0.5f) << t << " " << k;
        EXPECT_EQ(got.color, 0x80FFFFFFu);
        EXPECT_EQ(got.extra1, 0.0f);
        EXPECT_EQ(got.extra2, 0.0f);
        EXPECT_EQ(got.edge_distance, kMeshEdgeDistance);
      }
    }
  }
}

TEST_F(DrawContextTest, OutlinesThatOnlyLookConvexAreEarClipped) {
  // Every corner of these turns the same way, but they wind twice or retrace themselves: a fan
  // would be wrong, so they must get exactly what the ear-clipping triangulation gives.
  const std::vector<Vector2> star = {{0, -10}, {6, 8}, {-9.5f, -3}, {9.5f, -3}, {-6, 8}};
  const std::vector<Vector2> twice_round = {{10, 0}, {0, 10}, {-10, 0}, {0, -10},
                                            {9, 1},  {1, 9},  {-9, 1},  {1, -9}};
  // Long enough to be tested four corners at a time.
  const std::vector<Vector2> twice_round_long = {
      {10, 0}, {7, 7}, {0, 10}, {-7, 7}, {-10, 0}, {-7, -7}, {0, -10}, {7, -7},
      {9, 1},  {6, 7}, {1, 9},  {-6, 7}, {-9, 1},  {-6, -6}, {1, -9},  {6, -6}};
  for (const std::vector<Vector2>& outline : {star, twice_round, twice_round_long}) {
    renderer_.drawn.clear();
    // Room for 16 triangles; the longest outline has 16 points and needs 14. The index list writes
    // into this array, which is read again below for the comparison.
    uint32_t indices[3 * 16];
    TriangleIndexList expected{indices, 0};
    PolygonTriangulator triangulator;
    const bool triangulated =
        triangulator.Triangulate(Polygon2D{outline.data(), outline.size()}, expected);
    const std::string log = test::CaptureLog([&] {
      context_.FillPolygon({outline.data(), outline.size()}, 1, {0, 0}, 1.0f);
      context_.EndPrimitive();
    });
    // The triangulator may refuse such an outline. The context must then log the failure and draw
    // nothing, rather than fall back to a fan.
    if (!triangulated) {
      EXPECT_NE(log.find("DrawPolygon triangulation failed"), std::string::npos) << log;
      EXPECT_TRUE(renderer_.drawn.empty());
      continue;
    }
    ASSERT_EQ(renderer_.drawn.size(), expected.count);
    for (uint64_t k = 0; k < expected.count; ++k) {
      EXPECT_EQ(renderer_.drawn[k].x, outline[indices[k]].x) << k;
      EXPECT_EQ(renderer_.drawn[k].y, outline[indices[k]].y) << k;
    }
  }
}

TEST_F(DrawContextTest, MeshIndicesAreChecked) {
  const Vector2 points[] = {{0, 0}, {10, 0}, {0, 10}};
  // Three points allow indices 0 to 2, so 3 is the first value out of range.
  const uint32_t out_of_range[] = {0, 1, 3};
  const uint32_t good[] = {2, 1, 0};
  struct Case {
    const uint32_t* indices;
    uint64_t count;
    const char* message;
  };
  // The second case claims far more indices than its array holds, so the count has to be refused
  // before any index is read.
  const Case cases[] = {
      {out_of_range, 3, "TriMesh index 3 is out of range (3 points)"},
      // Cut to 32 bits this count would be 3: the whole count is what is compared.
      {good, (uint64_t{1} << 32) + 3,
       "TriMesh/Polygon with 4294967299 indices (3 points) is too big, 2400 is max verts "
       "(indices) per primitive"},
      {good, 3, nullptr},
  };
  for (const Case& c : cases) {
    renderer_.drawn.clear();
    const std::string log = test::CaptureLog([&] {
      context_.DrawTriMesh({points, 3}, {c.indices, c.count}, 1, {0, 0}, 1.0f);
      context_.EndPrimitive();
    });
    if (c.message) {
      EXPECT_NE(log.find(c.message), std::string::npos) << log;
      EXPECT_TRUE(renderer_.drawn.empty());
    } else {
      ASSERT_EQ(renderer_.drawn.size(), 3u);
      // The indices run 2, 1, 0, so the first vertex is point 2 at (0, 10). Without a texture
      // scale passed in, u and v here equal its coordinates.
      EXPECT_EQ(renderer_.drawn[0].x, 0.0f);
      EXPECT_EQ(renderer_.drawn[0].u, 0.0f);
      EXPECT_EQ(renderer_.drawn[0].v, 10.0f);
    }
  }
}

TEST_F(DrawContextTest, TextRunsShareAPrimitiveWhenOnlyNameOrForceFontDiffer) {
  // The font records into the renderer's own list, so text and state calls can be checked in one
  // sequence. At a native size of 20, asking for 10 gives the scale 0.5 expected below.
  test::RecordingFont font(&renderer_.calls, 20.0f);
  FontProperties first;
  first.SetFont(&font);
  FontProperties second = first;
  second.font_name = test::MakeName(0, "other.fnt");
  second.style.force_font = true;
  FontProperties coloured = first;
  coloured.style.color = 0xFF00FF00;

  context_.BeginTextPrimitive(first, 2, &context_.clip_rect, kIdentityMatrix);
  context_.DrawText(first, {0, 0}, 10.0f, u"ab", 2, 1, 0.0f);
  // The name and the force flag differ from the open run, but neither changes how it is drawn, so
  // this begin adds no call and both texts share one BeginText.
  context_.BeginTextPrimitive(second, 2, &context_.clip_rect, kIdentityMatrix);
  context_.DrawTextVariant(second, {0, 0}, 0.0f, "cd", 2, 1, 0.0f);
  // Colour, mode and clip all change here, so the open run must be ended before the new one
  // begins.
  context_.BeginTextPrimitive(coloured, 0, nullptr, kIdentityMatrix);
  context_.EndPrimitive();
  EXPECT_EQ(renderer_.calls,
            (Calls{"ResetState", "BeginText 2", "DrawTextWide 2 0.5", "DrawText cd 0", "EndText",
                   "ResetState", "BeginText 0", "EndText", "ResetState"}));
  EXPECT_EQ(font.RefCount(), 3);
  // The font is a local while the context belongs to the fixture and outlives it. Its font state
  // is released here so that the fixture's destructor does not reach a font that is gone.
  context_.font_state.Release();
}

TEST_F(DrawContextTest, UnsupportedModesWarnAndImagesOpenTheirMode) {
  const std::string log = test::CaptureLog([&] {
    // An unknown mode is still remembered as the open one, which is why the flush and the end can
    // both name 11 in their warnings.
    context_.BeginPrimitive(11, nullptr, kIdentityMatrix);
    context_.FlushDrawVerts();
    context_.EndPrimitive();
  });
  EXPECT_NE(log.find("Beginning unsupported LastDrawMode: 11"), std::string::npos);
  EXPECT_NE(log.find("FlushDrawVerts for unsupported LastDrawMode: 11"), std::string::npos);
  EXPECT_NE(log.find("Ending unsupported LastDrawMode: 11"), std::string::npos);

  renderer_.calls.clear();
  context_.LastDrawMode = 0;
  const WidgetMatrix moved = {{1, 0, 0, 5}, {0, 1, 0, 6}, {0, 0, 1, 0}};
  const float white[4] = {1, 1, 1, 1};
  // No begin is needed: the image call opens its own mode and sets the transform. With the last
  // argument true the rectangle is cut down to whole units, 0.6 becoming 0 and not 1; the second
  // call keeps its fractions and, with the same matrix, sets no transform. Ending puts the
  // transform back to 0 0.
  context_.DrawImage(nullptr, nullptr, {0.4f, 0.6f, 10.2f, 10.0f}, white, 0x4000000, nullptr, moved,
                     true);
  context_.DrawImage(nullptr, nullptr, {0.4f, 0.6f, 10.2f, 10.0f}, white, 0, nullptr, moved, false);
  context_.EndPrimitive();
  EXPECT_EQ(renderer_.calls,
            (Calls{"ResetState", "SetTransform 5 6", "DrawImage 0 0 10 10 4000000 1",
                   "DrawImage 0.4 0.6 10.2 10 0 0", "ResetState", "SetTransform 0 0"}));
}

TEST(DrawContextMathTest, RotatedRectTransformAndColours) {
  WidgetMatrix m;
  // The last two values place the pivot as fractions of the size: 100 + 0.5 * 10 = 105 and 200 +
  // 0.5 * 20 = 210.
  BuildRotatedRectTransform(m, {10, 20}, 90.0f, {100, 200, 0.5f, 0.5f});
  // The pivot (105, 210) stays; the top-left corner (100, 200) turns clockwise to (115, 205).
  auto apply = [&m](float x, float y) {
    return Vector2{m[0][0] * x + m[0][1] * y + m[0][3], m[1][0] * x + m[1][1] * y + m[1][3]};
  };
  EXPECT_NEAR(apply(105, 210).x, 105, 1e-4);
  EXPECT_NEAR(apply(105, 210).y, 210, 1e-4);
  EXPECT_NEAR(apply(100, 200).x, 115, 1e-4);
  EXPECT_NEAR(apply(100, 200).y, 205, 1e-4);
  // The packed order is alpha, red, green, blue from the top byte down. Channels are rounded, not
  // cut: 0.5 * 255 = 127.5 becomes 0x80, and 0.2 * 255 = 51 is 0x33.
  EXPECT_EQ(PackWidgetColour({1.0f, 0.5f, 0.0f, 0.2f}), 0x33FF8000u);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const WidgetMatrix a = {{nan, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  // The matrices agree everywhere except where one holds NaN. A plain inequality test would report
  // a difference there; this comparison must not.
  EXPECT_FALSE(MatricesDiffer(a, kIdentityMatrix));
}

}  // namespace
}  // namespace tsr
