/*
 * Checks the memory probe against real page protection. The fixture maps two pages, fills the
 * first with 0x5A and takes away all access to the second, so the readable bytes end at a known
 * address. The tests then ask about ranges before, across and beyond that edge.
 */
#include "platform/process/memory_probe.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace tsr::platform {
namespace {

// Two pages, the second made unreadable: a range that runs into it fails as a whole.
class GuardedPages : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* memory =
        mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    base_ = static_cast<char*>(memory);
    std::memset(base_, 0x5A, page_);
    ASSERT_EQ(mprotect(base_ + page_, page_, PROT_NONE), 0);
  }
  void TearDown() override { munmap(base_, 2 * page_); }

  size_t page_ = 0;
  char* base_ = nullptr;
};

TEST_F(GuardedPages, ReadableUpToTheGuardPageAndNotAcrossIt) {
  EXPECT_TRUE(IsReadableMemory(base_, page_));
  EXPECT_TRUE(IsReadableMemory(base_ + page_ - 16, 16));
  // Starts 8 bytes before the edge and runs for 16, so the last 8 bytes fall in the guard page.
  EXPECT_FALSE(IsReadableMemory(base_ + page_ - 8, 16));
  EXPECT_FALSE(IsReadableMemory(base_ + page_, 1));
  EXPECT_FALSE(IsReadableMemory(nullptr, 1));
  // A low address where no mapping is expected: being non-null is not enough to pass.
  EXPECT_FALSE(IsReadableMemory(reinterpret_cast<const void*>(uintptr_t{0x1000}), 4));
}

TEST_F(GuardedPages, CheckedReadCopiesOnlyWhatIsThere) {
  char copy[16] = {};
  ASSERT_TRUE(ReadMemoryChecked(copy, base_ + page_ - sizeof(copy), sizeof(copy)));
  EXPECT_EQ(copy[0], 0x5A);
  EXPECT_EQ(copy[15], 0x5A);
  EXPECT_FALSE(ReadMemoryChecked(copy, base_ + page_ - 4, sizeof(copy)));
}

}  // namespace
}  // namespace tsr::platform
