/*
 * Checks that the lookup by kind number gives the expected extension for four kinds and null for
 * 0, 13 and -1.
 */
#include "system/strings/anim_file_extensions.h"

#include <gtest/gtest.h>

namespace tsr {
namespace {

TEST(AnimFileExtensionsTest, KnownKindsAndOutsiders) {
  EXPECT_STREQ(GetNameTableEntry(1), "aw");
  EXPECT_STREQ(GetNameTableEntry(3), "asi");
  EXPECT_STREQ(GetNameTableEntry(8), "ae");
  EXPECT_STREQ(GetNameTableEntry(12), "apr");
  for (int32_t kind : {0, 13, -1}) EXPECT_EQ(GetNameTableEntry(kind), nullptr) << kind;
}

}  // namespace
}  // namespace tsr
