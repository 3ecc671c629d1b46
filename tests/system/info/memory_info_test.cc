#include "system/info/memory_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace tsr {
namespace {

TEST(SystemInfoTest, MemoryFiguresAreConsistent) {
  const SystemMemoryInfo& info = GetSystemMemoryInfo();
  EXPECT_EQ(&info, &GetSystemMemoryInfo());
  EXPECT_GT(info.total_physical, 0u);
  EXPECT_GE(info.total_page_file, info.total_physical);
  EXPECT_GT(info.total_virtual, 0u);
  EXPECT_EQ(info.page_size, static_cast<uint32_t>(sysconf(_SC_PAGESIZE)));
  EXPECT_LE(info.memory_load, 100u);

  MemoryUsage before;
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
  EXPECT_GE(after.working_set, before.working_set + (32u << 20));
  EXPECT_EQ(touched[12345], 1);
}

// The process's own figures come only after GetSystemMemoryInfo has found the process query;
// the check runs in a fresh process, where no test has asked for the totals yet.
TEST(SystemInfoDeathTest, UsageBeforeTheTotalsLeavesTheProcessFiguresAtZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        MemoryUsage usage;
        GetMemoryUsage(&usage);
        const bool zero = usage.working_set == 0 && usage.page_file_usage == 0;
        GetSystemMemoryInfo();
        GetMemoryUsage(&usage);
        std::exit(zero && usage.working_set > 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tsr
