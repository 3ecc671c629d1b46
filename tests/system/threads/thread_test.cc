/*
 * Starts real threads and checks what they see of themselves, how their records and references
 * end, and how events and semaphores let waiters through. Most thread tests follow one path:
 * Start, let the body run, Join, then read what the body wrote, which is sound only after the
 * Join. A record outlives its thread object's interest in it while a test holds a RefPtr, so its
 * state can still be read afterwards. The handle tests mostly ask IsHandleSignalled, which takes a
 * signal as a wait does and so changes what the next call sees.
 */
#include "system/threads/thread.h"
#include "system/threads/function_thread.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace tsr {
namespace {

// What a started thread sees of itself.
struct ThreadView {
  std::string name;
  platform::ThreadPriority priority = platform::ThreadPriority::kNormal;
  size_t stack_size = 0;
  // Starts as true so that a body that never ran, or never stored its answer, fails the check for
  // a worker thread.
  bool is_main_thread = true;
  ThreadId id;
};

// Runs one thread to its end and returns what it saw. The view lives on this stack and is written
// by the thread without a lock; the Join before the first read orders the two.
ThreadView RunAndLook(const char* name, const ThreadStartSettings& settings) {
  ThreadView view;
  FunctionThread thread([&view] {
    // Much larger than the 15 bytes a name may keep, so a shortened name comes from the thread
    // code and not from this buffer.
    char buffer[64] = {};
    if (platform::GetCurrentThreadName(buffer, sizeof(buffer))) view.name = buffer;
    view.priority = platform::GetCurrentThreadPriority();
    view.stack_size = platform::CurrentThreadStackSize();
    view.is_main_thread = IsMainThread();
    view.id.GetCurrent();
  });
  EXPECT_TRUE(thread.Start(name, settings));
  // Read before Join, which resets the id to 0.
  const uint32_t started_id = thread.id();
  thread.Join();
  EXPECT_NE(started_id, 0u);
  EXPECT_EQ(view.id.value(), started_id);
  return view;
}

int64_t ThreadMillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

TEST(ThreadTest, StartRunsOnAnotherThreadAndJoinClearsIt) {
  EXPECT_TRUE(IsMainThread());
  ThreadId main_id;
  main_id.GetCurrent();

  const ThreadView view = RunAndLook("worker", {});
  EXPECT_FALSE(view.is_main_thread);
  EXPECT_FALSE(view.id.Equals(main_id));
  ThreadId again;
  again.GetCurrent();
  EXPECT_TRUE(again.Equals(main_id));
}

TEST(ThreadTest, NamesKeepTheFirst15Bytes) {
  const std::string long_name(200, 'n');
  // Names of up to 15 bytes come back whole and the 200-byte one is cut to its first 15. A null
  // name is accepted and reads back as empty, like "".
  const struct {
    const char* given;
    std::string expected;
  } cases[] = {
      {"tsrHttpClient", "tsrHttpClient"},
      {"HttpConnection", "HttpConnection"},
      {"exactly15bytes!", "exactly15bytes!"},
      {long_name.c_str(), std::string(15, 'n')},
      {"", ""},
      {nullptr, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunAndLook(c.given, {}).name, c.expected) << (c.given ? c.given : "(null)");
  }
}

TEST(ThreadTest, PriorityLevelsMapToFiveSteps) {
  using P = platform::ThreadPriority;
  // Level 2 is normal, and levels above 4 are held at the highest step, as 7 shows.
  const std::pair<uint32_t, P> cases[] = {
      {0, P::kLowest},      {1, P::kBelowNormal}, {2, P::kNormal},
      {3, P::kAboveNormal}, {4, P::kHighest},     {7, P::kHighest},
  };
  for (const auto& [level, expected] : cases) {
    EXPECT_EQ(RunAndLook("prio", {0, level}).priority, expected) << "level " << level;
  }
}

TEST(ThreadTest, StackSizeIsTheRequestedOneOrTheDefault) {
  const size_t default_size = RunAndLook("stack", {0, 2}).stack_size;
  EXPECT_GT(default_size, 0u);

  // Bounds are used because the system may give more than was asked. The upper one, 1 MiB, shows
  // that a small request does not end in a large stack.
  const size_t small = RunAndLook("stack", {65536, 2}).stack_size;
  EXPECT_GE(small, 65536u);
  EXPECT_LT(small, 0x100000u);

  EXPECT_GE(RunAndLook("stack", {0x100000, 2}).stack_size, 0x100000u);
  // Below the system's minimum the minimum is used.
  EXPECT_GE(RunAndLook("stack", {1, 2}).stack_size, static_cast<size_t>(PTHREAD_STACK_MIN));
}

TEST(ThreadTest, RunningFlagClearsWhenRunReturns) {
  ThreadEvent release;
  // Holds the body inside Run, so the running flag can be checked without racing the thread's end.
  ASSERT_TRUE(release.Create());
  FunctionThread thread([&release] { WaitForHandle(release); });
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(thread.params(), nullptr);

  ASSERT_TRUE(thread.Start("flag", {}));
  // Taken while the thread object still has the record, since its params() is null after Join.
  RefPtr<CThread::Params> record(thread.params());
  ASSERT_TRUE(record);
  EXPECT_TRUE(thread.IsRunning());
  EXPECT_EQ(record->name().sv(), "flag");
  EXPECT_EQ(record->priority_level(), 2u);

  release.Set();
  thread.Join();
  EXPECT_EQ(thread.id(), 0u);
  EXPECT_EQ(thread.params(), nullptr);
  EXPECT_FALSE(record->IsRunning());
  // Only this test's reference is left: the thread and the owner let go.
  EXPECT_EQ(record->RefCount(), 1);
}

TEST(ThreadTest, JoinWithoutStartOnlyResets) {
  CThread thread;
  thread.Join();
  EXPECT_EQ(thread.id(), 0u);
  EXPECT_EQ(thread.params(), nullptr);
}

TEST(ThreadTest, JoinedThreadStartsAgainWithANewRecord) {
  std::atomic<int> runs{0};
  FunctionThread thread([&runs] { ++runs; });
  // Join puts the object back to its unstarted state, which lets the same object start three
  // times.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(thread.Start("again", {}));
    thread.Join();
  }
  EXPECT_EQ(runs.load(), 3);
}

// A record that carries its own work, so a plain CThread can run it. The counter is borrowed and
// must outlive the thread.
class CountingParams final : public CThread::Params {
 public:
  explicit CountingParams(std::atomic<int>* runs) : runs_(runs) {}
  void Run() override { ++*runs_; }

 private:
  std::atomic<int>* runs_;
};

TEST(ThreadTest, StartWithParamsRunsTheRecordAndReplacesTheOldOne) {
  std::atomic<int> runs{0};
  CThread thread;
  // The test's own reference keeps this record readable after the second start has replaced it in
  // the thread object.
  RefPtr<CThread::Params> first(new CountingParams(&runs));
  ASSERT_TRUE(thread.StartWithParams(first.Get(), "params", {0, 3}));
  EXPECT_EQ(first->priority_level(), 3u);
  EXPECT_EQ(thread.params(), first.Get());

  RefPtr<CThread::Params> second(new CountingParams(&runs));
  // The first thread is still held: starting again lets it go unjoined.
  ASSERT_TRUE(thread.StartWithParams(second.Get(), nullptr, {}));
  EXPECT_EQ(thread.params(), second.Get());
  EXPECT_TRUE(second->name().IsEmpty());
  // Waits for the second thread alone; the first is no longer held, so its end has to be polled
  // for below.
  thread.Join();
  EXPECT_EQ(second->RefCount(), 1);

  // The let-go thread finishes by itself and drops its reference.
  while (first->IsRunning()) SleepMs(1);
  while (first->RefCount() != 1) SleepMs(1);
  EXPECT_EQ(runs.load(), 2);
}

TEST(ThreadTest, EventsFollowTheirResetMode) {
  const struct {
    bool manual;
    bool initial;
  } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "manual " << c.manual << " initial " << c.initial);
    ThreadEvent event;
    ASSERT_TRUE(event.CreateEx(c.manual, c.initial));
    // Asking consumes an automatic event's signal, so each state is looked at twice. For an event
    // created signalled, automatic reset answers true then false, and manual reset true both
    // times.
    EXPECT_EQ(IsHandleSignalled(event), c.initial);
    // A manual-reset event stays signalled; an automatic one was consumed.
    EXPECT_EQ(IsHandleSignalled(event), c.initial && c.manual);

    EXPECT_TRUE(event.Set());
    EXPECT_TRUE(IsHandleSignalled(event));
    EXPECT_EQ(IsHandleSignalled(event), c.manual);

    // Set again so that Reset has a signal to clear in both modes.
    EXPECT_TRUE(event.Set());
    EXPECT_TRUE(event.Reset());
    EXPECT_FALSE(IsHandleSignalled(event));
  }
}

// Two waiters, one Set: an automatic-reset event lets one through, a
// manual-reset event both.
TEST(ThreadTest, SetWakesOneWaiterOrAll) {
  for (const bool manual : {false, true}) {
    ThreadEvent event;
    ASSERT_TRUE(event.CreateEx(manual, false));
    std::atomic<int> woken{0};
    // With automatic reset one waiter must time out, so its wait is kept short. With manual reset
    // both should pass, and the long limit only bounds a failure.
    const uint32_t wait_ms = manual ? 10000 : 200;
    FunctionThread a([&] { woken += WaitForHandleTimeout(event, wait_ms) ? 1 : 0; });
    FunctionThread b([&] { woken += WaitForHandleTimeout(event, wait_ms) ? 1 : 0; });
    ASSERT_TRUE(a.Start("waiter", {}));
    ASSERT_TRUE(b.Start("waiter", {}));
    // May run before either thread waits; the event keeps the signal until a wait takes it.
    event.Set();
    a.Join();
    b.Join();
    EXPECT_EQ(woken.load(), manual ? 2 : 1) << "manual " << manual;
  }
}

TEST(ThreadTest, SemaphoreHandsOutItsCount) {
  ThreadSemaphore semaphore;
  ASSERT_TRUE(semaphore.Create(2));
  EXPECT_TRUE(IsHandleSignalled(semaphore));
  EXPECT_TRUE(IsHandleSignalled(semaphore));
  EXPECT_FALSE(IsHandleSignalled(semaphore));

  semaphore.Release(0);
  EXPECT_FALSE(IsHandleSignalled(semaphore));

  semaphore.Release(3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(IsHandleSignalled(semaphore));
  EXPECT_FALSE(IsHandleSignalled(semaphore));
}

TEST(ThreadTest, SemaphoreReleaseWakesABlockedWaiter) {
  ThreadSemaphore semaphore;
  ASSERT_TRUE(semaphore.Create(0));
  std::atomic<bool> got{false};
  FunctionThread waiter([&] { got = WaitForHandle(semaphore); });
  ASSERT_TRUE(waiter.Start("waiter", {}));
  // If this comes before the waiter blocks, the count holds the release for it.
  semaphore.Release(1);
  waiter.Join();
  EXPECT_TRUE(got.load());
  EXPECT_FALSE(IsHandleSignalled(semaphore));
}

TEST(ThreadTest, SemaphoreReleasePastTheMaximumChangesNothing) {
  constexpr uint32_t kMax = ThreadSemaphore::kMaxCount;
  // One below the maximum, a release of 2 would overshoot by one and is refused whole, not trimmed
  // to fit. A release of 1 then lands exactly on the maximum.
  platform::Semaphore semaphore(kMax - 1);
  EXPECT_FALSE(semaphore.Release(2));
  EXPECT_EQ(semaphore.Count(), kMax - 1);
  EXPECT_TRUE(semaphore.Release(1));
  EXPECT_EQ(semaphore.Count(), kMax);
}

TEST(ThreadTest, WaitsTimeOutWithoutASignal) {
  ThreadEvent event;
  ASSERT_TRUE(event.Create());
  ThreadSemaphore semaphore;
  ASSERT_TRUE(semaphore.Create(0));
  for (const WaitHandle* handle :
       {static_cast<const WaitHandle*>(&event), static_cast<const WaitHandle*>(&semaphore)}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WaitForHandleTimeout(*handle, 50));
    // The elapsed time is cut to whole milliseconds, so a wait of 49.9 ms would fail.
    EXPECT_GE(ThreadMillisecondsSince(start), 50);
  }
}

TEST(ThreadTest, EmptyAndClosedHandlesNeverSignal) {
  ThreadEvent event;
  EXPECT_FALSE(event.Set());
  EXPECT_FALSE(event.Reset());
  // A wait without a time limit must also return false here, since nothing could ever signal a
  // handle that was not created.
  EXPECT_FALSE(WaitForHandle(event));
  EXPECT_FALSE(WaitForHandleTimeout(event, 10));

  // Signalled and manual-reset, so only the close can explain the false answer afterwards.
  ASSERT_TRUE(event.CreateEx(true, true));
  CloseKernelHandle(event);
  EXPECT_FALSE(event.IsValid());
  EXPECT_FALSE(IsHandleSignalled(event));
  CloseKernelHandle(event);  // a second close is harmless

  ThreadSemaphore semaphore;
  semaphore.Release(1);  // ignored
  EXPECT_FALSE(IsHandleSignalled(semaphore));
}

}  // namespace
}  // namespace tsr
