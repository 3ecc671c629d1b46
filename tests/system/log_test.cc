/*
 * Checks log output by capturing both standard streams around a LogPrintf call and comparing the
 * full text. Each table row pairs a level and category with what must reach stdout and stderr, so
 * wrong routing, padding, tag or newline fails. Further tests cover the cutting of long messages
 * and the category name lookup.
 */
#include "system/log.h"

#include <gtest/gtest.h>

#include <string>

namespace tsr {
namespace {

struct LogCase {
  uint32_t level;
  int32_t category;
  const char* text;
  const char* out;
  const char* err;
};

TEST(LogTest, LinesCarryCategoryAndTag) {
  const LogCase cases[] = {
      {NORMAL, 0, "hello", "DEFAULT      : hello\n", ""},
      {NORMAL, MEMORY, "kept newline\n", "MEMORY       : kept newline\n", ""},
      {WARNING, ENGINE, "w", "", "ENGINE    (W): w\n"},
      {ERROR, PATHFINDING, "e", "", "PATHFINDING(E): e\n"},
      {FATAL, PLATFORM, "f", "", "PLATFORM  (F): f\n"},
      {9, RENDER, "no tag", "RENDER    no tag\n", ""},
      {NORMAL, 99, "unknown", "             : unknown\n", ""},
      {DEBUG, DEFAULT, "dropped", "", ""},
      {5, DEFAULT, "below the minimum", "", ""},
      {NORMAL, DEFAULT, "", "", ""},
  };
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.text);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    LogPrintf(c.level, c.category, "%s", c.text);
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, c.err);
  }
}

TEST(LogTest, LongMessageIsCut) {
  const std::string text(20000, 'x');
  testing::internal::CaptureStdout();
  LogPrintf(NORMAL, DEFAULT, "%s", text.c_str());
  std::string out = testing::internal::GetCapturedStdout();
  // The 16383 characters include the 15-character prefix and the final newline, which leaves 16367
  // of the 20000 x's.
  ASSERT_EQ(out.size(), 16383u);
  EXPECT_EQ(out.back(), '\n');
}

TEST(LogTest, CategoryNames) {
  EXPECT_STREQ(GetLogCategoryName(DEFAULT), "DEFAULT");
  EXPECT_STREQ(GetLogCategoryName(MEMORY), "MEMORY");
  EXPECT_STREQ(GetLogCategoryName(PLATFORM), "PLATFORM");
  // Category 0 has no name here, although the first case above prints it as DEFAULT.
  EXPECT_STREQ(GetLogCategoryName(0), "");
  EXPECT_STREQ(GetLogCategoryName(30), "");
}

}  // namespace
}  // namespace tsr
