/*
 * Writes clipboard text and reads it back, from an ordinary string through null to lengths on both
 * sides of the size limit.
 */
#include "system/info/clipboard_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tsr {
namespace {

TEST(ClipboardTest, RoundTripAndSizeLimit) {
  EXPECT_EQ(SetClipboardText("copied text"), 1);
  EXPECT_STREQ(GetClipboardText(), "copied text");
  EXPECT_STREQ(GetClipboardText(), "copied text");  // reading leaves it there

  // Null counts as a successful set and empties the clipboard.
  EXPECT_EQ(SetClipboardText(nullptr), 1);
  EXPECT_STREQ(GetClipboardText(), "");

  const std::string largest(kClipboardBlockLimit - 2, 'x');  // the block holds the NUL too
  ASSERT_EQ(SetClipboardText(largest.c_str()), 1);
  EXPECT_EQ(std::string(GetClipboardText()), largest);

  // With its NUL this fills exactly kClipboardBlockLimit bytes, one too many: setting still
  // returns 1, but reading gives an empty string.
  const std::string too_large(kClipboardBlockLimit - 1, 'x');
  ASSERT_EQ(SetClipboardText(too_large.c_str()), 1);
  EXPECT_STREQ(GetClipboardText(), "");
  const std::string two_mib(2 * kClipboardBlockLimit, 'y');
  ASSERT_EQ(SetClipboardText(two_mib.c_str()), 1);
  EXPECT_STREQ(GetClipboardText(), "");
}

}  // namespace
}  // namespace tsr
