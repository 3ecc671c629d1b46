/*
 * Checks two small helpers: one cuts a path at its last dot into stem and extension, the other is
 * an integer grid that keeps its storage while its size stays the same.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "system/geometry/int_grid.h"
#include "system/strings/file_extension.h"

namespace tsr {
namespace {

TEST(CutFileExtensionTest, SplitsAtTheLastDot) {
  struct Case {
    const char* path;
    const char* stem;
    const char* extension;
  } const cases[] = {
      {"data/level.txt", "data/level", "txt"},
      {"archive.tar.gz", "archive.tar", "gz"},
      {"noext", "noext", ""},
      {"dir.v2/file", "dir", "v2/file"},  // a dot in a folder name counts
      {".hidden", "", "hidden"},
      {"trailing.", "trailing", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    DynStringBase path(c.path);
    // The call shortens path in place and returns the part after the dot, so both halves are
    // checked.
    const DynStringBase extension = CutFileExtension(path);
    EXPECT_STREQ(path.c_str(), c.stem) << c.path;
    EXPECT_STREQ(extension.c_str(), c.extension) << c.path;
  }
}

TEST(CutFileExtensionTest, SharedCopiesKeepTheirText) {
  DynStringBase path("model.mesh");
  const DynStringBase copy = path;
  // The copy is taken before the cut, which must not write through to text the two may share.
  CutFileExtension(path);
  EXPECT_STREQ(path.c_str(), "model");
  EXPECT_STREQ(copy.c_str(), "model.mesh");
}

TEST(IntGridTest, ResizeReallocatesOnlyOnANewSize) {
  IntGrid grid;
  EXPECT_EQ(grid.values, nullptr);
  grid.Resize(3, 2);
  ASSERT_NE(grid.values, nullptr);
  EXPECT_EQ(grid.width, 3u);
  EXPECT_EQ(grid.height, 2u);
  for (int i = 0; i < 6; ++i) grid.values[i] = i;  // all six are writable

  int32_t* before = grid.values;
  grid.Resize(3, 2);
  EXPECT_EQ(grid.values, before);
  EXPECT_EQ(grid.values[5], 5);

  // A grid without cells holds no storage but still remembers its dimensions, and it can be given
  // cells again afterwards.
  grid.Resize(0, 7);
  EXPECT_EQ(grid.values, nullptr);
  EXPECT_EQ(grid.height, 7u);
  grid.Resize(2, 2);
  ASSERT_NE(grid.values, nullptr);
  grid.values[3] = 1;
}

}  // namespace
}  // namespace tsr
