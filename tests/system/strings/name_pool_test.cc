/*
 * Checks a pool that answers the same pointer for equal texts, so pooled names can be compared by
 * address. Its size is fixed when it is made: stored texts keep their address, and a full pool
 * answers null for new ones.
 */
#include "system/strings/name_pool.h"

#include <gtest/gtest.h>

#include <string>

namespace tsr {
namespace {

TEST(NamePoolTest, PooledTextsStayPutAndAreShared) {
  NamePool pool(4096);
  const char* walk = pool.Intern("walk");
  ASSERT_NE(walk, nullptr);
  EXPECT_TRUE(pool.Contains(walk));
  // Only the first 4 characters of "walking" are read, which makes it equal to "walk".
  EXPECT_EQ(pool.InternN("walking", 4), walk);
  EXPECT_EQ(pool.Find(std::string("walk").c_str()), walk);
  EXPECT_EQ(pool.Find("walking"), nullptr);
  // Many more texts do not move the first.
  for (int i = 0; i < 200; ++i) pool.Intern(std::to_string(i).c_str());
  EXPECT_STREQ(walk, "walk");
  EXPECT_EQ(pool.Intern("walk"), walk);
  EXPECT_EQ(pool.Find(""), pool.EmptyText());
}

TEST(NamePoolTest, FullPoolRefusesNewTexts) {
  NamePool pool(16);
  EXPECT_NE(pool.Intern("0123456789"), nullptr);
  // Each text needs at least 11 bytes with its terminator, so a second one cannot fit into 16. The
  // known text is still answered afterwards, as it needs no new room.
  EXPECT_EQ(pool.Intern("abcdefghij"), nullptr);
  EXPECT_NE(pool.Intern("0123456789"), nullptr);
  EXPECT_EQ(pool.Intern(nullptr), nullptr);
}

}  // namespace
}  // namespace tsr
