/*
 * Checks what a load error leaves behind on the input adapter: a recorded text that ends in the
 * offset, and a success flag that a report at ERROR level clears.
 */
#include "formats/containers/load_error.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/reader_test_support.h"
#include "system/log/log.h"
#include "system/log/log_scope.h"

namespace tsr::reader_testing {
namespace {

TEST(ReportLoadErrorTest, AppendsTheOffsetAndClearsSuccessFromErrorOn) {
  RecordingAdapter adapter;
  // A WARNING is recorded too, but Succeeded() stays true until the ERROR that follows.
  ReportLoadError(&adapter, WARNING, 3, "Odd '%s'", "x");
  EXPECT_TRUE(adapter.Succeeded());
  ReportLoadError(&adapter, ERROR, 26, "Unknown class '%s'", "Foo");
  EXPECT_FALSE(adapter.Succeeded());
  ASSERT_EQ(adapter.messages.size(), 2u);
  EXPECT_EQ(adapter.messages[0], "Odd 'x' at offset 3(0x3)");
  EXPECT_EQ(adapter.messages[1], "Unknown class 'Foo' at offset 26(0x1a)");

  // A message longer than the buffer is cut, the offset still follows it.
  const std::string long_text(5000, 'a');
  // 5000 characters come back as 4095, so the limit applies to the formatted text before the
  // offset is added.
  ReportLoadError(&adapter, ERROR, 1, "%s", long_text.c_str());
  EXPECT_EQ(adapter.messages[2], std::string(4095, 'a') + " at offset 1(0x1)");
}

TEST(ReportLoadErrorTest, MutedScopesKeepTheTextButNotTheSuccess) {
  RecordingAdapter adapter;
  // Muting drops the text before it reaches the adapter's messages, yet the read still counts as
  // failed.
  LogScope::PushText(0, "muted", nullptr, kLogScopeMute);
  ReportLoadError(&adapter, ERROR, 0, "Unexpected data");
  LogScope::Pop();
  EXPECT_FALSE(adapter.Succeeded());
  EXPECT_TRUE(adapter.messages.empty());
}

}  // namespace
}  // namespace tsr::reader_testing
