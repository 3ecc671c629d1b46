/*
 * Checks the Windows-style time calls against the POSIX clock and against their own limits. File
 * times are brought back to Unix seconds for comparison, sleeps are measured with the performance
 * counter, and the calendar and local conversions are tried on both sides of the signed 64-bit
 * limit.
 */
#include "platform/threads/clock.h"

#include <time.h>

#include <gtest/gtest.h>

namespace tsr::platform {
namespace {

TEST(ClockTest, SystemTimeCountsFrom1601) {
  // The precise clock, as time() reads a coarse one that can still show the last second.
  const auto seconds = [] {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec);
  };
  // The reading is bracketed by two others, so the check holds even when a second ends in between.
  const int64_t before = seconds();
  const uint64_t now = GetSystemTimeAsFileTime();
  const int64_t after = seconds();
  // The division drops the fraction, just as tv_sec does, so both sides count whole seconds.
  const int64_t unix_seconds =
      static_cast<int64_t>((now - kFileTimeUnixEpoch) / kFileTimeTicksPerSecond);
  EXPECT_GE(unix_seconds, before);
  EXPECT_LE(unix_seconds, after);
}

TEST(ClockTest, SleepWaitsAtLeastTheRequestedTime) {
  int64_t frequency = 0;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency, 1000000000);
  int64_t start = 0;
  int64_t end = 0;
  ASSERT_TRUE(QueryPerformanceCounter(&start));
  Sleep(25);
  ASSERT_TRUE(QueryPerformanceCounter(&end));
  // At 1000000000 counts a second, 25 ms is 25000000 counts. There is no upper bound, as a sleep
  // may run long.
  EXPECT_GE(end - start, 25 * frequency / 1000);
}

TEST(ClockTest, CalendarTimeRejectsTimesPast2To63) {
  CalendarTime calendar;
  EXPECT_FALSE(FileTimeToCalendarTime(0x8000000000000000ull, &calendar));
  // The largest value with the top bit clear is still accepted.
  ASSERT_TRUE(FileTimeToCalendarTime(0x7FFFFFFFFFFFFFFFull, &calendar));
  EXPECT_EQ(calendar.year, 30828);  // the last representable year
  uint64_t local = 0;
  EXPECT_FALSE(FileTimeToLocalFileTime(0x8000000000000000ull, &local));
}

}  // namespace
}  // namespace tsr::platform
