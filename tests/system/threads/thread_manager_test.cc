#include "system/threads/thread_manager.h"
#include "system/threads/function_thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tsr {
namespace {

// A job whose work the test gives; counts its deletions when asked to.
class TestJob final : public CThreadJob {
 public:
  explicit TestJob(std::function<int32_t(uint32_t)> work, std::atomic<int>* deleted = nullptr)
      : work_(std::move(work)), deleted_(deleted) {}
  ~TestJob() override {
    if (deleted_ != nullptr) ++*deleted_;
  }
  int32_t Execute(uint32_t argument) override { return work_(argument); }

 private:
  std::function<int32_t(uint32_t)> work_;
  std::atomic<int>* deleted_;
};

std::unique_ptr<CThreadManager> StartedManager(uint32_t argument, uint32_t capacity) {
  auto manager = std::make_unique<CThreadManager>(argument, capacity);
  EXPECT_TRUE(manager->Start("tsrTestJobs", {}));
  return manager;
}

int64_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

// Sets an event when it goes, so that a failed assertion cannot leave a job
// blocked while the manager's destructor waits for it.
struct SetOnExit {
  ThreadEvent* event;
  ~SetOnExit() { event->Set(); }
};

TEST(LightweightSemaphoreTest, CountsAreCappedAndTimeOutsLeaveNoTrace) {
  const int32_t kUnbounded = std::numeric_limits<int32_t>::max();
  const struct {
    int32_t initial;
    int32_t max;
    bool time_out_first;
    int signals;
    int passes;
  } cases[] = {
      {0, kUnbounded, false, 3, 3}, {0, 1, false, 3, 1}, {1, 1, false, 0, 1},
      {2, kUnbounded, false, 1, 3}, {0, 1, true, 2, 1},  {0, kUnbounded, true, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "initial " << c.initial << " max " << c.max << " timeout "
                                    << c.time_out_first << " signals " << c.signals);
    LightweightSemaphore semaphore(c.initial, c.max);
    if (c.time_out_first) {
      // Only with an empty count: a timed-out wait must not eat a later signal.
      EXPECT_FALSE(semaphore.WaitFor(20));
    }
    for (int i = 0; i < c.signals; ++i) semaphore.Signal();
    for (int i = 0; i < c.passes; ++i) EXPECT_TRUE(semaphore.WaitFor(0));
    EXPECT_FALSE(semaphore.WaitFor(20));
  }
}

TEST(ThreadManagerTest, JobsRunInSubmissionOrderAndKeepTheirResults) {
  auto manager = StartedManager(7, 64);
  std::vector<int> order;  // written by the worker only
  std::vector<uint32_t> arguments;
  for (int i = 0; i < 20; ++i) {
    const JobTicket ticket = manager->Submit(new TestJob([&, i](uint32_t argument) {
      order.push_back(i);
      arguments.push_back(argument);
      return i * 3;
    }));
    EXPECT_EQ(ticket.ticket, i);
    EXPECT_EQ(ticket.manager, manager.get());
  }
  manager->WaitIdle();

  std::vector<int> expected(20);
  for (int i = 0; i < 20; ++i) expected[i] = i;
  EXPECT_EQ(order, expected);
  EXPECT_EQ(arguments, std::vector<uint32_t>(20, 7));
  for (int i = 0; i < 20; ++i) {
    const QueueItem& item = manager->ItemForTicket(i);
    EXPECT_EQ(item.state.load(), QueueItem::kDone);
    EXPECT_EQ(item.result, i * 3);
    EXPECT_NE(item.job, nullptr);
  }
}

TEST(ThreadManagerTest, TicketsCountAcrossTheRingAndFinishedJobsStayUntilReused) {
  constexpr int kCapacity = 8;
  std::atomic<int> deleted{0};
  auto manager = StartedManager(0, kCapacity);
  ASSERT_EQ(manager->capacity(), static_cast<uint32_t>(kCapacity));
  for (int i = 0; i < 70; ++i) {
    const JobTicket ticket = manager->Submit(new TestJob([i](uint32_t) { return i; }, &deleted));
    ASSERT_EQ(ticket.ticket, i);
    manager->WaitIdle();
    EXPECT_EQ(&manager->ItemForTicket(i), &manager->ItemForTicket(i % kCapacity));
    EXPECT_EQ(manager->ItemForTicket(i).result, i);
    if (i > 0) {
      EXPECT_EQ(manager->ItemForTicket(i - 1).result, i - 1);
    }
    // Submitting job i reused the slot of job i - 8 and deleted that job.
    EXPECT_EQ(deleted.load(), std::max(0, i - kCapacity + 1));
  }
  manager.reset();
  EXPECT_EQ(deleted.load(), 70);
}

TEST(ThreadManagerTest, FullRingRejectsAfterTwoBoundedWaits) {
  std::atomic<int> ran{0};
  std::atomic<int> deleted{0};
  ThreadEvent release;
  ASSERT_TRUE(release.CreateEx(true, false));
  auto manager = StartedManager(0, 64);
  SetOnExit unblock{&release};

  ASSERT_TRUE(manager
                  ->Submit(new TestJob(
                      [&](uint32_t) {
                        WaitForHandle(release);
                        ++ran;
                        return 0;
                      },
                      &deleted))
                  .Accepted());
  for (int i = 1; i < 62; ++i) {
    const JobTicket ticket = manager->Submit(new TestJob(
        [&](uint32_t) {
          ++ran;
          return 0;
        },
        &deleted));
    ASSERT_EQ(ticket.ticket, i);
  }

  // The free-slot signal starts with one wake-up in hand, so the 63rd
  // submission's first wait passes at once and only its second one waits.
  RefPtr<SharedState<void>> state(new SharedState<void>);
  auto start = std::chrono::steady_clock::now();
  const JobTicket rejected = manager->Submit(new Async::ThreadManagerJob(state, [] {}));
  EXPECT_FALSE(rejected.Accepted());
  EXPECT_EQ(rejected.ticket, -1);
  EXPECT_GE(MillisecondsSince(start), 100);
  // The rejected job was deleted and let go of its state.
  EXPECT_EQ(state->RefCount(), 1);
  EXPECT_FALSE(state->IsDone());

  start = std::chrono::steady_clock::now();
  EXPECT_FALSE(manager->Submit(new TestJob([](uint32_t) { return 0; }, &deleted)).Accepted());
  EXPECT_GE(MillisecondsSince(start), 200);
  EXPECT_EQ(deleted.load(), 1);

  release.Set();
  manager->WaitIdle();
  EXPECT_EQ(ran.load(), 62);
  // Rejections take no ticket.
  EXPECT_EQ(manager->Submit(new TestJob([](uint32_t) { return 0; }, &deleted)).ticket, 62);
}

// With nothing queued WaitIdle returns even where no worker could ever wake it (a wait there
// would end only in CTest's timeout), and the manager goes on taking jobs.
TEST(ThreadManagerTest, WaitIdleOnAnEmptyManagerReturnsAtOnce) {
  CThreadManager never_started(0, 64);
  never_started.WaitIdle();

  auto manager = StartedManager(0, 64);
  manager->WaitIdle();
  std::atomic<int> deleted{0};
  const JobTicket ticket = manager->Submit(new TestJob([](uint32_t) { return 5; }, &deleted));
  ASSERT_TRUE(ticket.Accepted());
  manager->WaitIdle();
  EXPECT_EQ(manager->ItemForTicket(ticket.ticket).result, 5);
}

TEST(ThreadManagerTest, DestructorWaitsForTheRunningAndTheQueuedJobs) {
  std::atomic<int> ran{0};
  std::atomic<int> deleted{0};
  ThreadEvent started;
  ThreadEvent release;
  ASSERT_TRUE(started.Create());
  ASSERT_TRUE(release.Create());
  auto manager = StartedManager(0, 16);
  manager->Submit(new TestJob(
      [&](uint32_t) {
        started.Set();
        WaitForHandle(release);
        ++ran;
        return 0;
      },
      &deleted));
  for (int i = 0; i < 5; ++i) {
    manager->Submit(new TestJob(
        [&](uint32_t) {
          ++ran;
          return 0;
        },
        &deleted));
  }
  FunctionThread releaser([&] {
    WaitForHandle(started);
    SleepMs(50);  // let the destructor start waiting
    release.Set();
  });
  ASSERT_TRUE(releaser.Start("releaser", {}));

  manager.reset();
  EXPECT_EQ(ran.load(), 6);
  EXPECT_EQ(deleted.load(), 6);
  releaser.Join();
}

TEST(ThreadManagerTest, ManagerWithoutWorkerDeletesItsJobsUnrun) {
  std::atomic<int> ran{0};
  std::atomic<int> deleted{0};
  auto manager = std::make_unique<CThreadManager>(0, 3);
  EXPECT_EQ(manager->capacity(), 4u);
  EXPECT_EQ(manager
                ->Submit(new TestJob(
                    [&](uint32_t) {
                      ++ran;
                      return 0;
                    },
                    &deleted))
                .ticket,
            0);
  manager.reset();
  EXPECT_EQ(ran.load(), 0);
  EXPECT_EQ(deleted.load(), 1);
}

bool ReportSuccess() {
  return true;
}

TEST(ThreadManagerTest, SharedStatesCarryTheResults) {
  auto manager = StartedManager(0, 64);

  RefPtr<SharedState<bool>> succeeded(new SharedState<bool>);
  EXPECT_FALSE(succeeded->IsDone());
  ASSERT_TRUE(manager->Submit(new Async::ThreadManagerJob(succeeded, &ReportSuccess)).Accepted());

  RefPtr<SharedState<bool>> failed(new SharedState<bool>);
  failed->result = true;
  ASSERT_TRUE(
      manager->Submit(new Async::ThreadManagerJob(failed, [] { return false; })).Accepted());

  int length = 0;
  RefPtr<SharedState<void>> done(new SharedState<void>);
  ASSERT_TRUE(manager
                  ->Submit(new Async::ThreadManagerJob(
                      done, [&length, text = std::string("done")] { length = text.size(); }))
                  .Accepted());

  EXPECT_TRUE(succeeded->Wait());
  EXPECT_TRUE(succeeded->result);
  EXPECT_TRUE(failed->Wait());
  EXPECT_FALSE(failed->result);
  EXPECT_TRUE(done->Wait());
  EXPECT_EQ(length, 4);
  // Manual reset: the state stays done for every later look.
  EXPECT_TRUE(done->IsDone());
  EXPECT_TRUE(done->IsDone());

  // The finished jobs still hold their states until the manager goes.
  manager->WaitIdle();
  EXPECT_EQ(succeeded->RefCount(), 2);
  manager.reset();
  EXPECT_EQ(succeeded->RefCount(), 1);
  EXPECT_EQ(done->RefCount(), 1);
}

// Shared by the jobs of one stress round; the per-submitter order is
// written by the worker only.
struct StressRound {
  static constexpr int kSubmitters = 8;
  static constexpr int kJobsPerSubmitter = 300;

  std::vector<std::atomic<int>> executions =
      std::vector<std::atomic<int>>(kSubmitters * kJobsPerSubmitter);
  std::vector<int> last_run = std::vector<int>(kSubmitters, -1);
  std::atomic<int> out_of_order{0};
  std::atomic<int> in_flight{0};
  std::atomic<int> overlapped{0};
  std::atomic<int> deleted{0};
};

class StressJob final : public CThreadJob {
 public:
  StressJob(StressRound* round, int submitter, int number)
      : round_(round), submitter_(submitter), number_(number) {}
  // A reused slot deletes its old job between the claim and the store of
  // the new one: yielding here widens the window in which a faulty ring
  // would let the worker or another submitter at the slot.
  ~StressJob() override {
    std::this_thread::yield();
    ++round_->deleted;
  }

  int32_t Execute(uint32_t) override {
    if (round_->in_flight.fetch_add(1) != 0) ++round_->overlapped;
    ++round_->executions[submitter_ * StressRound::kJobsPerSubmitter + number_];
    if (round_->last_run[submitter_] >= number_) ++round_->out_of_order;
    round_->last_run[submitter_] = number_;
    round_->in_flight.fetch_sub(1);
    return number_;
  }

 private:
  StressRound* round_;
  int submitter_;
  int number_;
};

// Many submitters on a small ring: every accepted job runs exactly once, in
// each submitter's order, and never before it was stored.
TEST(ThreadManagerTest, ConcurrentSubmittersOnASmallRing) {
  constexpr int kRounds = 4;
  constexpr int kTotal = StressRound::kSubmitters * StressRound::kJobsPerSubmitter;
  for (int round_number = 0; round_number < kRounds; ++round_number) {
    SCOPED_TRACE(round_number);
    StressRound round;
    std::vector<std::vector<bool>> accepted(StressRound::kSubmitters);
    std::vector<int> ticket_order_errors(StressRound::kSubmitters, 0);
    auto manager = StartedManager(0, 8);

    std::vector<std::unique_ptr<FunctionThread>> submitters;
    for (int s = 0; s < StressRound::kSubmitters; ++s) {
      submitters.push_back(std::make_unique<FunctionThread>([&, s] {
        int64_t previous = -1;
        for (int n = 0; n < StressRound::kJobsPerSubmitter; ++n) {
          const JobTicket ticket = manager->Submit(new StressJob(&round, s, n));
          accepted[s].push_back(ticket.Accepted());
          if (!ticket.Accepted()) continue;
          if (ticket.ticket <= previous) ++ticket_order_errors[s];
          previous = ticket.ticket;
        }
      }));
      ASSERT_TRUE(submitters.back()->Start("submitter", {}));
    }
    for (auto& submitter : submitters) submitter->Join();
    manager->WaitIdle();

    int accepted_count = 0;
    for (int s = 0; s < StressRound::kSubmitters; ++s) {
      EXPECT_EQ(ticket_order_errors[s], 0);
      for (int n = 0; n < StressRound::kJobsPerSubmitter; ++n) {
        const int runs = round.executions[s * StressRound::kJobsPerSubmitter + n].load();
        ASSERT_EQ(runs, accepted[s][n] ? 1 : 0) << "submitter " << s << " job " << n;
        accepted_count += accepted[s][n] ? 1 : 0;
      }
    }
    EXPECT_GT(accepted_count, 0);
    EXPECT_EQ(round.out_of_order.load(), 0);
    EXPECT_EQ(round.overlapped.load(), 0);
    manager.reset();
    EXPECT_EQ(round.deleted.load(), kTotal);
  }
}

}  // namespace
}  // namespace tsr
