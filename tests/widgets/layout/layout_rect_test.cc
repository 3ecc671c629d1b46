/*
 * Checks the widget layout's rectangle arithmetic with hand-worked numbers: aligning a child in a
 * cell, snapping to pixels, intersecting, fitting an aspect ratio and expanding to quad corners.
 * Most tests run a table of input and expected rows through one function and compare the result
 * field by field, with gtest's float tolerance. The tests share no state, so each can run alone.
 */
#include "widgets/layout/layout_rect.h"

#include <gtest/gtest.h>

#include <string>

#include "support/script/script_test_tools.h"

namespace tsr {
namespace {

using test::CaptureLog;

void ExpectWidgetRect(const WidgetRect& rect, float x, float y, float width, float height) {
  EXPECT_FLOAT_EQ(rect.x, x);
  EXPECT_FLOAT_EQ(rect.y, y);
  EXPECT_FLOAT_EQ(rect.width, width);
  EXPECT_FLOAT_EQ(rect.height, height);
}

// One row of the alignment table. As the rows show, 0 is the near edge, 1 the centre, 2 the far
// edge and 3 stretch; padding is given as left, top, right, bottom.
struct AlignCase {
  int32_t horizontal;
  int32_t vertical;
  WidgetPadding padding;
  WidgetRect expected;
};

// Padding shrinks the cell before alignment. With padding {10, 0, 0, 10} the cell is 90 by 40
// starting at x 10, so centring gives x = 10 + (90 - 40) / 2 = 35 and y = (40 - 20) / 2 = 10. In
// the last row 10 units remain, far alignment would give 10 - 40 = -30, and x is held at 0.
TEST(AlignChildRectTest, PlacesTheDesiredSizeByAlignmentAndPadding) {
  const WidgetRect available{0, 0, 100, 50};
  const Vector2 desired{40, 20};
  const AlignCase kCases[] = {
      {1, 1, {}, {30, 15, 40, 20}},
      {0, 0, {5, 6, 7, 8}, {5, 6, 40, 20}},
      // Centre and far edge keep the unpadded desired size.
      {1, 1, {10, 0, 0, 10}, {35, 10, 40, 20}},
      {2, 2, {0, 0, 7, 8}, {53, 22, 40, 20}},
      {3, 3, {5, 6, 7, 8}, {5, 6, 88, 36}},
      // A cell smaller than the child: the size is clipped to the cell and
      // the position never goes before the cell's start.
      {2, 1, {0, 0, 90, 0}, {0, 15, 40, 20}},
  };
  for (const AlignCase& c : kCases) {
    SCOPED_TRACE(std::to_string(c.horizontal) + "/" + std::to_string(c.vertical));
    const WidgetRect rect =
        AlignChildRect(available, c.padding, c.horizontal, c.vertical, nullptr, &desired, nullptr);
    ExpectWidgetRect(rect, c.expected.x, c.expected.y, c.expected.width, c.expected.height);
  }
}

// The two directions are independent: a bad horizontal value zeroes x and width while y and height
// are still placed. The low byte of 259 is 3, the stretch value, so this also shows that the whole
// number is tested here, not its low 8 bits.
TEST(AlignChildRectTest, UnknownAlignmentLogsAndLeavesThatDirectionZero) {
  const WidgetRect available{10, 10, 100, 50};
  const Vector2 desired{40, 20};
  WidgetRect rect;
  const std::string log =
      CaptureLog([&] { rect = AlignChildRect(available, {}, 4, 0, nullptr, &desired, nullptr); });
  EXPECT_NE(log.find("Given LayoutHorizontalAlign value not supported"), std::string::npos);
  EXPECT_EQ(log.find("LayoutVerticalAlign"), std::string::npos);
  ExpectWidgetRect(rect, 0, 10, 0, 20);

  const std::string vertical_log =
      CaptureLog([&] { rect = AlignChildRect(available, {}, 3, 259, nullptr, &desired, nullptr); });
  EXPECT_NE(vertical_log.find("Given LayoutVerticalAlign value not supported"), std::string::npos);
  ExpectWidgetRect(rect, 10, 0, 100, 0);
}

struct SnapCase {
  WidgetRect rect;
  uint32_t flags;
  WidgetRect expected;
};

TEST(SnapRectToPixelsTest, FloorsTheEdgesWithTolerance) {
  constexpr uint32_t kNoPixelPerfect = 0x80000;
  const SnapCase kCases[] = {
      {{1.6f, 2.2f, 10.3f, 3.999f}, 0, {1, 2, 10, 4}},
      // Negative positions floor downwards; an edge within 0.001 of a pixel
      // snaps up to it.
      {{-0.5f, 0.0f, 2.0f, 1.9995f}, 0, {-1, 0, 2, 2}},
      {{1.6f, 2.2f, 10.3f, 3.999f}, kNoPixelPerfect, {1.6f, 2.2f, 10.3f, 3.999f}},
      // Beyond the signed 32-bit range the values pass through.
      {{3e9f, 0, 1, 1}, 0, {3e9f, 0, 0, 1}},
  };
  for (const SnapCase& c : kCases) {
    const WidgetRect rect = SnapRectToPixels(c.rect, c.flags);
    ExpectWidgetRect(rect, c.expected.x, c.expected.y, c.expected.width, c.expected.height);
  }
}

// The start is the larger of the two starts and the end the smaller of the two ends. Disjoint
// rects keep that start, here 20 and 30, with a size of 0; rects that only touch lose one
// dimension and keep the other.
TEST(IntersectRectsTest, OverlapIsSnappedAndNeverNegative) {
  ExpectWidgetRect(IntersectRects({0, 0, 100, 100}, {50.5f, 20, 100, 30}), 50, 20, 50, 30);
  ExpectWidgetRect(IntersectRects({0, 0, 10, 10}, {20, 30, 5, 5}), 20, 30, 0, 0);
  ExpectWidgetRect(IntersectRects({0, 0, 10, 10}, {10, 0, 5, 5}), 10, 0, 0, 5);
}

// The aspect is width over height. At 4 the width limits, giving 100 / 4 = 25 high; at 1 the
// height limits, giving 50 wide.
TEST(FitAspectRatioTest, FitsTheAspectInsideTheSize) {
  struct Case {
    Vector2 size;
    float aspect;
    Vector2 expected;
  };
  const Case kCases[] = {
      {{100, 50}, 1.0f, {50, 50}},
      {{100, 50}, 4.0f, {100, 25}},
      {{100, 50}, 2.0f, {100, 50}},
      // A zero side stands for a tiny one rather than dividing by zero.
      {{100, 0}, 1.0f, {0.0001f, 0.0001f}},
  };
  for (const Case& c : kCases) {
    const Vector2 fitted = FitAspectRatio(c.size, c.aspect);
    EXPECT_FLOAT_EQ(fitted.x, c.expected.x);
    EXPECT_FLOAT_EQ(fitted.y, c.expected.y);
  }
}

// The arguments are left, top, right and bottom, not a position and size: x takes the values 1 and
// 3, y takes 2 and 4.
TEST(RectToQuadCornersTest, ClockwiseFromTopLeft) {
  const QuadCorners corners = RectToQuadCorners(1, 2, 3, 4);
  const float kExpected[8] = {1, 2, 3, 2, 3, 4, 1, 4};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(corners.values[i], kExpected[i]) << i;
}

}  // namespace
}  // namespace tsr
