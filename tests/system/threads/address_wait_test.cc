/*
 * Checks that a thread can sleep on the value of a 32-bit word until another thread wakes it by
 * address. The tests go from the bucket lookup to a lone wait, which must return at once or end at
 * its deadline, and then to several blocked threads whose wakes are counted. CountWaiters reads
 * the bucket lists to tell when a thread is linked, and the counted wakes are sent only after
 * that. The last test has no such check and leans on the value comparison alone.
 */
#include "system/threads/address_wait.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/threads/clock.h"
#include "support/process/eventually.h"
#include "system/time/timer.h"

namespace tsr {
namespace {

using test::Eventually;

// Deadlines are absolute counter readings, so the span is added to the current one. Multiplying
// before dividing keeps fractions of a second: at 10,000,000 ticks a second, 40 ms gives 400,000.
uint64_t TicksFromNow(int64_t milliseconds) {
  int64_t frequency = 0;
  platform::QueryPerformanceFrequency(&frequency);
  return GetPerfTicks() + static_cast<uint64_t>(milliseconds * frequency / 1000);
}

// Waiters on `address` now linked in its bucket.
int CountWaiters(const void* address) {
  AddressWaitBucket& bucket = GetAddressWaitBucket(address);
  CriticalSectionGuard guard(bucket.lock);
  int count = 0;
  for (const AddressWaiter* waiter = bucket.head; waiter != nullptr; waiter = waiter->next) {
    // Different addresses can share a bucket and so its list; waiters on another address are
    // skipped.
    if (waiter->address == address) ++count;
  }
  return count;
}

TEST(AddressWaitTest, BucketsFollowTheWordAddress) {
  // One word more than there are buckets, so the last word wraps round to the bucket of the first.
  alignas(4) static uint32_t words[kAddressWaitBucketCount + 1];
  EXPECT_EQ(&GetAddressWaitBucket(&words[0]),
            &GetAddressWaitBucket(&words[kAddressWaitBucketCount]));
  EXPECT_NE(&GetAddressWaitBucket(&words[0]), &GetAddressWaitBucket(&words[1]));
  // Bytes of one word share its bucket.
  EXPECT_EQ(&GetAddressWaitBucket(&words[1]),
            &GetAddressWaitBucket(reinterpret_cast<char*>(&words[1]) + 3));
}

TEST(AddressWaitTest, ReturnsAtOnceOnAChangedValueAndTimesOutAtItsDeadline) {
  std::atomic<uint32_t> value{5};
  enum Deadline { kNone, kPassed, kIn40Ms };
  // The word holds 5, so expecting 4 reports the change even when the deadline has passed: the
  // value outranks the deadline. The floor is 35 ms, not 40, because the deadline is taken before
  // the clock starts.
  const struct {
    uint32_t expected;
    Deadline deadline;
    AddressWaitResult result;
    int64_t min_elapsed_ms;
  } cases[] = {
      {4, kNone, kAddressValueChanged, 0},
      {4, kPassed, kAddressValueChanged, 0},
      {5, kPassed, kAddressWaitTimedOut, 0},
      {5, kIn40Ms, kAddressWaitTimedOut, 35},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "expected " << c.expected << " deadline " << c.deadline);
    const uint64_t deadline = c.deadline == kNone     ? kNoAddressDeadline
                              : c.deadline == kPassed ? 0
                                                      : TicksFromNow(40);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitOnAddress(&value, c.expected, kAnyWaitMask, deadline), c.result);
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(c.min_elapsed_ms));
    // A waiter that gave up is out of the list: a later wake finds nobody.
    EXPECT_EQ(CountWaiters(&value), 0);
    EXPECT_EQ(WakeByAddress(&value, kWakeAllWaiters, kAnyWaitMask), 0u);
  }
}

TEST(AddressWaitTest, WakesTheNewestMatchingWaitersOnly) {
  alignas(4) static uint32_t words[kAddressWaitBucketCount + 1] = {};
  uint32_t* address = &words[0];
  const void* same_bucket = &words[kAddressWaitBucketCount];
  struct Waiter {
    uint32_t mask;
    std::atomic<int> result{-1};
    std::thread thread;
  } waiters[3];
  waiters[0].mask = 1;  // oldest
  waiters[1].mask = 1;  // newest with bit 0
  waiters[2].mask = 2;
  for (int i = 0; i < 3; ++i) {
    Waiter& waiter = waiters[i];
    waiter.thread = std::thread([&waiter, address] {
      waiter.result = WaitOnAddress(address, 0, waiter.mask, kNoAddressDeadline);
    });
    // Each waiter is linked before the next thread starts; otherwise scheduling would decide which
    // one is newest.
    ASSERT_TRUE(Eventually([&] { return CountWaiters(address) == i + 1; }));
  }

  EXPECT_EQ(WakeByAddress(same_bucket, kWakeAllWaiters, kAnyWaitMask), 0u);
  // Mask 4 shares no bit with masks 1 and 2, so nobody wakes.
  EXPECT_EQ(WakeByAddress(address, kWakeAllWaiters, 4), 0u);
  // Waiters 0 and 1 both match bit 0, and the limit of one picks the newer. Waiter 2 is newer
  // still but lacks the bit.
  EXPECT_EQ(WakeByAddress(address, 1, 1), 1u);
  EXPECT_TRUE(Eventually([&] { return waiters[1].result == kAddressWoken; }));
  EXPECT_EQ(waiters[0].result, -1);
  EXPECT_EQ(waiters[2].result, -1);
  EXPECT_EQ(WakeByAddress(address, kWakeAllWaiters, 1), 1u);
  EXPECT_TRUE(Eventually([&] { return waiters[0].result == kAddressWoken; }));
  EXPECT_EQ(waiters[2].result, -1);
  EXPECT_EQ(WakeByAddress(address, kWakeAllWaiters, kAnyWaitMask), 1u);
  EXPECT_TRUE(Eventually([&] { return waiters[2].result == kAddressWoken; }));
  for (Waiter& waiter : waiters) waiter.thread.join();
}

TEST(AddressWaitTest, WakeCountsHoldAcrossEightThreads) {
  constexpr int kThreads = 8;
  std::atomic<uint32_t> word{0};
  std::atomic<int> woken{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      if (WaitOnAddress(&word, 0, kAnyWaitMask, kNoAddressDeadline) == kAddressWoken) ++woken;
    });
  }
  // Before all eight are linked, a wake could find fewer than three.
  ASSERT_TRUE(Eventually([&] { return CountWaiters(&word) == kThreads; }));
  EXPECT_EQ(WakeByAddress(&word, 3, kAnyWaitMask), 3u);
  EXPECT_TRUE(Eventually([&] { return woken == 3; }));
  EXPECT_EQ(CountWaiters(&word), kThreads - 3);
  EXPECT_EQ(WakeByAddress(&word, kWakeAllWaiters, kAnyWaitMask), uint32_t{kThreads - 3});
  EXPECT_TRUE(Eventually([&] { return woken == kThreads; }));
  for (std::thread& thread : threads) thread.join();
}

// Eight threads take turns on one counter, each sleeping until its turn: a
// wake lost between a waiter's look at the value and its sleep stalls a turn.
TEST(AddressWaitTest, TurnsPassWithoutLostWakesAcrossEightThreads) {
  constexpr uint32_t kThreads = 8;
  constexpr uint32_t kRounds = 400;
  std::atomic<uint32_t> counter{0};
  std::atomic<uint32_t> stalls{0};
  uint32_t turns[kThreads] = {};
  std::vector<std::thread> threads;
  for (uint32_t k = 0; k < kThreads; ++k) {
    threads.emplace_back([&, k] {
      for (uint32_t round = 0; round < kRounds; ++round) {
        uint32_t value;
        // The value judged for the turn is also the one passed to the wait, so a counter that
        // moves in between makes the wait return at once.
        while ((value = counter.load()) % kThreads != k) {
          if (WaitOnAddress(&counter, value, kAnyWaitMask, TicksFromNow(5000)) ==
                  kAddressWaitTimedOut &&
              counter.load() == value) {
            ++stalls;
            counter.store(kThreads * kRounds + 1);  // lets everyone out
            WakeByAddress(&counter, kWakeAllWaiters, kAnyWaitMask);
            return;
          }
          if (counter.load() > kThreads * kRounds) return;
        }
        ++turns[k];
        // Stored before the wake, or a woken thread could see the old turn and sleep again. All
        // are woken because each waits for a different turn, and a single wake could pick the
        // wrong thread.
        counter.store(value + 1);
        WakeByAddress(&counter, kWakeAllWaiters, kAnyWaitMask);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(stalls, 0u);
  EXPECT_EQ(counter, kThreads * kRounds);
  for (uint32_t k = 0; k < kThreads; ++k) EXPECT_EQ(turns[k], kRounds) << "thread " << k;
}

}  // namespace
}  // namespace tsr
