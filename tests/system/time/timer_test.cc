#include "system/time/timer.h"

#include <thread>

#include <gtest/gtest.h>

#include "platform/threads/clock.h"

namespace tsr {
namespace {

// Pops whatever a failing test left behind, so tests stay independent.
class TimerStackTest : public testing::Test {
 protected:
  void TearDown() override {
    for (int i = 0; i < 40; ++i) TimerStackPop(1, false);
  }
};

TEST(TimerTest, ElapsedTimeFollowsTheCounter) {
  const uint64_t ticks_before = GetPerfTicks();
  const double ms_before = GetElapsedTime(1000);
  platform::Sleep(20);
  const double seconds_after = GetElapsedTime(1);
  const double ms_after = GetElapsedTime(1000);
  const uint64_t ticks_after = GetPerfTicks();

  EXPECT_GE(ms_after - ms_before, 20.0);
  EXPECT_GE(ms_after, seconds_after * 1000);
  EXPECT_GE(ticks_after - ticks_before, 20u * 1000 * 1000);  // a nanosecond counter
}

TEST(TimerTest, FrequencyIsThePlatformCounters) {
  int64_t platform_frequency = 0;
  ASSERT_TRUE(platform::QueryPerformanceFrequency(&platform_frequency));
  EXPECT_EQ(GetPerfFrequency(), static_cast<uint64_t>(platform_frequency));
}

TEST_F(TimerStackTest, EmptyPopGivesZero) {
  EXPECT_EQ(TimerStackPop(1000, false), 0.0);
  EXPECT_EQ(TimerStackPop(1000, true), 0.0);
}

// Milliseconds between two readings of the counter.
double MillisecondsBetween(uint64_t earlier, uint64_t later) {
  return static_cast<double>(later - earlier) / 1e6;
}

TEST_F(TimerStackTest, PushBeyond32IsIgnored) {
  TimerStackPush();  // the bottom entry, at least 30 ms older than the rest
  platform::Sleep(30);
  for (int i = 0; i < 32; ++i) TimerStackPush();  // 31 fit, the 33rd is ignored
  double popped[32];
  for (double& value : popped) value = TimerStackPop(1000, false);
  // The 32nd pop reaches the bottom entry: older than every other by the sleep, however long
  // the machine took between the calls.
  EXPECT_GE(popped[31], 30.0);
  for (int i = 0; i < 31; ++i) EXPECT_GE(popped[31] - popped[i], 30.0) << i;
  EXPECT_EQ(TimerStackPop(1000, false), 0.0);
}

TEST_F(TimerStackTest, AddToEnclosingExcludesTheInnerScope) {
  for (bool add : {false, true}) {
    const uint64_t start = GetPerfTicks();
    TimerStackPush();
    platform::Sleep(10);
    TimerStackPush();
    platform::Sleep(100);
    const double inner = TimerStackPop(1000, add);
    const double outer = TimerStackPop(1000, false);
    const double whole = MillisecondsBetween(start, GetPerfTicks());
    SCOPED_TRACE(add ? "added" : "not added");
    EXPECT_GE(inner, 100.0);
    EXPECT_GE(outer, 10.0);
    if (add) {
      // Both scopes together fit in the time around them only when the outer one left the
      // inner one out.
      EXPECT_LE(outer + inner, whole);
    } else {
      EXPECT_GE(outer, inner + 10.0);
    }
  }
}

TEST_F(TimerStackTest, StackIsPerThread) {
  TimerStackPush();
  double other_pop = -1;
  std::thread([&] { other_pop = TimerStackPop(1000, false); }).join();
  EXPECT_EQ(other_pop, 0.0);
  EXPECT_GE(TimerStackPop(1000, false), 0.0);
  EXPECT_EQ(TimerStackPop(1000, false), 0.0);
}

}  // namespace
}  // namespace tsr
