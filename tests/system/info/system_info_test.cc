/*
 * Checks memory figures, the computer name and the clipboard against the running machine and fixed
 * cases. Memory figures vary by machine, so they are mostly compared with each other. The name
 * rules are tested directly through AssignComputerName, which then also builds the expected value
 * for the real host name.
 */
#include "system/info/system_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tsr {
namespace {

TEST(SystemInfoTest, MemoryFiguresAreConsistent) {
  const SystemMemoryInfo& info = GetSystemMemoryInfo();
  // Every call must hand out the same object, not a fresh copy.
  EXPECT_EQ(&info, &GetSystemMemoryInfo());
  EXPECT_GT(info.total_physical, 0u);
  EXPECT_GE(info.total_page_file, info.total_physical);
  EXPECT_GT(info.total_virtual, 0u);
  EXPECT_EQ(info.page_size, static_cast<uint32_t>(sysconf(_SC_PAGESIZE)));
  EXPECT_LE(info.memory_load, 100u);

  MemoryUsage before;
  // Has to follow GetSystemMemoryInfo: before that call the process's own figures stay at zero.
  GetMemoryUsage(&before);
  EXPECT_GT(before.available_physical, 0u);
  EXPECT_LE(before.available_physical, info.total_physical);
  EXPECT_GE(before.available_page_file, before.available_physical);
  EXPECT_GT(before.working_set, 0u);
  EXPECT_GT(before.page_file_usage, 0u);

  // Touching 64 MB shows in the working set.
  std::vector<char> touched(64 << 20, 1);
  MemoryUsage after;
  GetMemoryUsage(&after);
  // Asks for only half of the 64 MB, which leaves room for other pages dropping out of the working
  // set meanwhile.
  EXPECT_GE(after.working_set, before.working_set + (32u << 20));
  EXPECT_EQ(touched[12345], 1);
}

// Up to 30 characters stay whole. From 31 on, the first 28 are kept and "..." is added, so a
// 31-character name changes although the result is also 31 long.
TEST(ComputerNameTest, CutAndFallbackRules) {
  struct Case {
    const char* name;
    const char* expected;
  };
  const std::string thirty(30, 'a');
  const std::string thirty_one = "abcdefghijklmnopqrstuvwxyz01234";
  const std::string long_name = thirty_one + "-and-more-and-more";
  const Case cases[] = {
      {"build-host", "build-host"},
      {thirty.c_str(), thirty.c_str()},
      {thirty_one.c_str(), "abcdefghijklmnopqrstuvwxyz01..."},
      {long_name.c_str(), "abcdefghijklmnopqrstuvwxyz01..."},
      {nullptr, "Unknown"},
      {"", "Unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    FixedString32 out;
    system_info_internal::AssignComputerName(c.name, out);
    EXPECT_STREQ(out.c_str(), c.expected);
  }
}

TEST(ComputerNameTest, ReadsTheHostName) {
  char host[256] = {};
  // The last byte is held back and stays zero, so a host name that fills the buffer is still
  // terminated.
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  FixedString32 expected;
  // Applies the same cut to the expected value, so the test also passes on a machine with a long
  // name.
  system_info_internal::AssignComputerName(host, expected);
  FixedString32 name;
  GetComputerNameString(name);
  EXPECT_STREQ(name.c_str(), expected.c_str());
  EXPECT_NE(name.Length(), 0u);
}

TEST(ClipboardTest, RoundTripAndSizeLimit) {
  EXPECT_EQ(SetClipboardText("copied text"), 1);
  EXPECT_STREQ(GetClipboardText(), "copied text");
  EXPECT_STREQ(GetClipboardText(), "copied text");  // reading leaves it there

  EXPECT_EQ(SetClipboardText(nullptr), 1);
  EXPECT_STREQ(GetClipboardText(), "");

  const std::string largest(kClipboardBlockLimit - 2, 'x');  // the block holds the NUL too
  ASSERT_EQ(SetClipboardText(largest.c_str()), 1);
  EXPECT_EQ(std::string(GetClipboardText()), largest);

  // One character more than the largest text that fits: the set reports success, yet nothing can
  // be read back.
  const std::string too_large(kClipboardBlockLimit - 1, 'x');
  ASSERT_EQ(SetClipboardText(too_large.c_str()), 1);
  EXPECT_STREQ(GetClipboardText(), "");
  const std::string two_mib(2 * kClipboardBlockLimit, 'y');
  ASSERT_EQ(SetClipboardText(two_mib.c_str()), 1);
  EXPECT_STREQ(GetClipboardText(), "");
}

}  // namespace
}  // namespace tsr
