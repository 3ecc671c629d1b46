// The graph-dialog range text: up to four blank-separated numbers, each falling back when
// missing, empty, malformed or longer than the number buffer.

#include "script/binder/graph_dialog_range.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace tsr {
namespace {

TEST(GraphDialogRangeTest, NumbersReplaceTheirFallbacks) {
  const std::string overlong = "1" + std::string(40, '0');
  const std::string overlong_inside = "4 " + overlong + " 6";
  struct Case {
    const char* range;
    const char* editor;
    float scale_x, scale_y, offset_x, offset_y;
  };
  const Case cases[] = {
      {"2 10 0 5", "graphDialog", 2, 10, 0, 5},
      {"2 10 0 5", "slider", 1, 1, 0, 0},  // another editor kind: no scaling
      {"2 10 0 5", nullptr, 1, 1, 0, 0},
      {"", "graphDialog", 1, 1, 0, 0},
      {"3", "graphDialog", 3, 1, 0, 0},
      {"2  7 4", "graphDialog", 2, 1, 7, 4},  // two blanks: an empty number keeps its fallback
      {"x 4", "graphDialog", 1, 4, 0, 0},     // not a number
      {"1 2 3 4 5", "graphDialog", 1, 2, 3, 4},
      {overlong.c_str(), "graphDialog", 1, 1, 0, 0},  // too long for the buffer: invalid
      {overlong_inside.c_str(), "graphDialog", 4, 1, 6, 0},
  };
  for (const Case& c : cases) {
    Vector2 scale{9, 9};
    Vector2 offset{9, 9};
    ParseGraphDialogRange(c.range, c.editor, &scale, &offset);
    EXPECT_EQ(scale.x, c.scale_x) << c.range;
    EXPECT_EQ(scale.y, c.scale_y) << c.range;
    EXPECT_EQ(offset.x, c.offset_x) << c.range;
    EXPECT_EQ(offset.y, c.offset_y) << c.range;
  }
}

TEST(GraphDialogRangeTest, ParseFloatOrFallsBackAndClearsErrno) {
  EXPECT_EQ(ParseFloatOr(nullptr, 3), 3.0f);
  EXPECT_EQ(ParseFloatOr("", 3), 3.0f);
  EXPECT_EQ(ParseFloatOr("abc", 3), 3.0f);
  EXPECT_EQ(ParseFloatOr("1e999", 3), 3.0f);  // out of range
  EXPECT_EQ(errno, 0);
  errno = ERANGE;  // left over from elsewhere: does not spoil a good number
  EXPECT_EQ(ParseFloatOr("2.5", 3), 2.5f);
}

}  // namespace
}  // namespace tsr
