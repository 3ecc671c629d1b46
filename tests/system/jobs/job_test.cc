#include "system/jobs/job.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/process/eventually.h"
#include "support/process/job_scheduling.h"
#include "system/jobs/job_scheduler.h"
#include "system/memory/memory.h"
#include "system/threads/thread.h"

namespace tsr {
namespace {

using test::Eventually;
using test::StartScheduler;

class FunctionJob final : public Job {
 public:
  FunctionJob(uint32_t kind, uint32_t placement, std::function<void(uint32_t)> work)
      : work_(std::move(work)) {
    Init("test", kind, placement);
  }
  void Execute(uint32_t argument) override { work_(argument); }

 private:
  std::function<void(uint32_t)> work_;
};

// Placement 2 sets the flag that wakes JobScheduler::Wait.
constexpr uint32_t kWaitable = 2;

void SubmitOne(JobScheduler& scheduler, JobCore* job) {
  scheduler.Submit(&job, 1);
}

struct Gate {
  Gate() { event.CreateEx(true, false); }
  void Open() { event.Set(); }
  void Pass() const { WaitForHandle(event); }
  ThreadEvent event;
};

TEST(JobTest, InitChoosesEntryFlagsAndStateByKind) {
  using Entry = JobCore::Entry;
  const struct {
    bool light;
    uint32_t kind;
    uint32_t placement;
    Entry entry;
    uint32_t flags;
    int32_t state;
  } cases[] = {
      {false, 0, 0, JobCore::RunDeleteAndFinish, 0x10000000, kJobStateIdle},
      {false, 1, 2, JobCore::RunAndFinish, 0x50000000, kJobStateIdle},
      {false, 2, 7, JobCore::RunAndFinishReusable, 0xE0000000, kJobStateFinished},
      {false, 3, 4, JobCore::RunAndFinishReusable, 0x80000000, kJobStateIdle},
      {false, 1, 9, JobCore::RunAndFinish, 0x30000000, kJobStateIdle},  // only bits 0-2 count
      {true, 0, 0, JobCore::FreeAndFinish, 0x90000000, kJobStateIdle},
      {true, 1, 3, JobCore::Finish, 0xF0000000, kJobStateIdle},
      {true, 2, 4, JobCore::FinishReusable, 0x80000000, kJobStateFinished},
      {true, 3, 2, JobCore::FinishReusable, 0xC0000000, kJobStateIdle},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.light ? "light" : "job") << " kind " << c.kind
                                    << " placement " << c.placement);
    FunctionJob job(1, 0, [](uint32_t) {});
    JobCallback light;
    JobCore* core = c.light ? static_cast<JobCore*>(&light) : &job;
    core->state = 0x1234;  // left from an earlier use
    if (c.light) {
      light.Init("test", c.kind, c.placement);
    } else {
      job.Init("test", c.kind, c.placement);
    }
    EXPECT_EQ(core->entry, c.entry);
    EXPECT_EQ(core->flags.load(), c.flags);
    EXPECT_EQ(core->state.load(), c.state);
  }
}

TEST(JobTest, DependantListsGrowByPowersOfTwoAndGoBackWhereTheyCameFrom) {
  FunctionJob prerequisite(kJobKeepAfterRun, 0, [](uint32_t) {});
  std::vector<FunctionJob*> dependants;
  std::vector<JobCore**> arrays;  // the array after each Add
  std::atomic<int> runs{0};
  for (int i = 0; i < 100; ++i) {
    dependants.push_back(new FunctionJob(kJobDeleteAfterRun, 0, [&](uint32_t) { ++runs; }));
  }
  int64_t heap_blocks_added_at_65 = 0;
  for (int i = 0; i < 100; ++i) {
    const int64_t heap_blocks = GetHeapBlockCount();
    JobScheduler::AddDependency(&prerequisite, dependants[i]);
    if (i == 64) heap_blocks_added_at_65 = GetHeapBlockCount() - heap_blocks;
    arrays.push_back(prerequisite.dependants.array);
  }
  EXPECT_EQ(prerequisite.flags.load() & kJobDependantCountMask, 100u);
  EXPECT_EQ(reinterpret_cast<JobCore*>(arrays[0]), dependants[0]);  // the first stays in place
  // A new array at the 2nd, 5th, 9th, 17th, 33rd and 65th entry, and only there.
  for (int n = 3; n <= 100; ++n) {
    const bool moved = n == 5 || n == 9 || n == 17 || n == 33 || n == 65;
    EXPECT_EQ(arrays[n - 1] != arrays[n - 2], moved) << "entry " << n;
  }
  for (int i = 0; i < 100; ++i) EXPECT_EQ(prerequisite.dependants.array[i], dependants[i]);
  // The array of 128 entries is larger than a small block: the heap has it.
  EXPECT_EQ(heap_blocks_added_at_65, 1);

  // Without a scheduler the released dependants run here; armed by hand.
  for (FunctionJob* dependant : dependants) dependant->state += kJobStateWaiting;
  const int64_t heap_blocks = GetHeapBlockCount();
  JobCore::RunAndFinish(&prerequisite, 0);
  EXPECT_EQ(runs, 100);
  EXPECT_EQ(prerequisite.flags.load() & kJobDependantCountMask, 0u);
  EXPECT_EQ(prerequisite.dependants.single, nullptr);
  EXPECT_EQ(prerequisite.state.load(), kJobStateIdle);
  EXPECT_EQ(GetHeapBlockCount(), heap_blocks - 1);
}

TEST(JobTest, ReleasingCountsDownAndSubmitsAtZero) {
  auto scheduler = StartScheduler(2);
  std::atomic<int> runs{0};
  FunctionJob job(kJobReusable, kWaitable, [&](uint32_t) { ++runs; });
  // A reusable job is finished until it is submitted: waiting returns at once.
  scheduler->Wait(&job);

  job.state = kJobStateWaiting + 2;
  JobCore* list[] = {&job};
  JobScheduler::ReleaseDependants(list, 1);
  EXPECT_EQ(job.state.load(), kJobStateWaiting + 1);
  JobScheduler::ReleaseDependants(list, 1);
  scheduler->Wait(&job);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(job.state.load(), kJobStateFinished);
}

TEST(JobTest, DiamondRunsInDependencyOrderOnTheWorkers) {
  constexpr uint32_t kWorkers = 4;
  auto scheduler = StartScheduler(kWorkers);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::atomic<int> clock{0};
    int stamp[4] = {-1, -1, -1, -1};
    int32_t worker[4] = {-1, -1, -1, -1};
    int runs[4] = {};
    auto work = [&](int id) {
      return [&, id](uint32_t argument) {
        worker[id] = JobScheduler::GetCurrentWorkerIndex();
        EXPECT_EQ(argument, static_cast<uint32_t>(worker[id]));
        ++runs[id];
        stamp[id] = clock++;
      };
    };
    // The top and the sides delete themselves after running; the bottom stays.
    auto* top = new FunctionJob(kJobDeleteAfterRun, 0, work(0));
    auto* left = new FunctionJob(kJobDeleteAfterRun, 0, work(1));
    auto* right = new FunctionJob(kJobDeleteAfterRun, 0, work(2));
    FunctionJob bottom(kJobReusable, kWaitable, work(3));
    JobScheduler::AddDependency(top, left);
    JobScheduler::AddDependency(top, right);
    JobScheduler::AddDependency(left, &bottom);
    JobScheduler::AddDependency(right, &bottom);
    JobCore* jobs[] = {&bottom, right, left, top};
    scheduler->Submit(jobs, 4);
    scheduler->Wait(&bottom);

    for (int id = 0; id < 4; ++id) {
      EXPECT_EQ(runs[id], 1) << "job " << id;
      EXPECT_GE(worker[id], 0) << "job " << id;
      EXPECT_LT(worker[id], static_cast<int32_t>(kWorkers)) << "job " << id;
    }
    EXPECT_LT(stamp[0], stamp[1]);
    EXPECT_LT(stamp[0], stamp[2]);
    EXPECT_LT(stamp[1], stamp[3]);
    EXPECT_LT(stamp[2], stamp[3]);
  }
}

// Children submitted by a job on the only worker can run only when its wait helps.
TEST(JobTest, WaitingHelpsRunOtherJobs) {
  constexpr int kChildren = 8;
  auto scheduler = StartScheduler(1);
  std::thread::id outer_thread;
  std::vector<std::thread::id> child_threads;
  uint32_t wait_result = 0;
  FunctionJob outer(kJobReusable, kWaitable, [&](uint32_t) {
    outer_thread = std::this_thread::get_id();
    auto* sync = new JobCallback;
    sync->Init("sync", 3, 0);
    std::vector<JobCore*> jobs;
    for (int i = 0; i < kChildren; ++i) {
      auto* child = new FunctionJob(kJobDeleteAfterRun, 0, [&](uint32_t) {
        child_threads.push_back(std::this_thread::get_id());
      });
      JobScheduler::AddDependency(child, sync);
      jobs.push_back(child);
    }
    scheduler->Submit(jobs.data(), kChildren);
    JobCore* sync_core = sync;
    scheduler->Submit(&sync_core, 1);
    wait_result = scheduler->WaitAndHelp(sync);
    delete sync;
  });
  SubmitOne(*scheduler, &outer);
  scheduler->Wait(&outer);
  EXPECT_EQ(wait_result, 4u);
  ASSERT_EQ(child_threads.size(), size_t{kChildren});
  for (const std::thread::id& id : child_threads) EXPECT_EQ(id, outer_thread);

  // Off the workers the wait helps too, and ends for a job that wakes nobody.
  std::atomic<int> runs{0};
  JobCallback sync;
  sync.Init("sync", 3, 0);
  std::vector<JobCore*> jobs;
  for (int i = 0; i < 100; ++i) {
    auto* job = new FunctionJob(kJobDeleteAfterRun, 0, [&](uint32_t) { ++runs; });
    JobScheduler::AddDependency(job, &sync);
    jobs.push_back(job);
  }
  jobs.push_back(&sync);
  scheduler->Submit(jobs.data(), static_cast<uint32_t>(jobs.size()));
  EXPECT_EQ(scheduler->WaitAndHelp(&sync), 4u);
  EXPECT_EQ(runs, 100);
}

// Two threads wait for one job of the same worker: the end of the job must
// wake both, not only the first.
TEST(JobTest, EveryWaiterOfARunningJobIsWoken) {
  auto scheduler = StartScheduler(1);
  Gate gate;
  FunctionJob job(kJobReusable, kWaitable, [&](uint32_t) { gate.Pass(); });
  SubmitOne(*scheduler, &job);
  ASSERT_TRUE(Eventually([&] { return job.state.load() == kJobStateRunning; }));
  std::atomic<int> done{0};
  std::thread first([&] {
    scheduler->Wait(&job);
    ++done;
  });
  std::thread second([&] {
    scheduler->Wait(&job);
    ++done;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // both asleep
  EXPECT_EQ(done, 0);
  gate.Open();
  EXPECT_TRUE(Eventually([&] { return done == 2; }));
  while (done != 2) {  // a waiter left behind needs one more job on the worker
    FunctionJob nudge(kJobReusable, kWaitable, [](uint32_t) {});
    SubmitOne(*scheduler, &nudge);
    while (!IsJobStateFinished(nudge.state.load())) std::this_thread::yield();
  }
  first.join();
  second.join();
}

// The only worker sleeps in a helping wait when the prerequisite it waits
// for is submitted from another thread: the submission must wake it.
TEST(JobTest, JobsSubmittedWhileEveryWorkerHelpsStillRun) {
  auto scheduler = StartScheduler(1);
  FunctionJob prerequisite(kJobReusable, 0, [](uint32_t) {});
  FunctionJob awaited(kJobReusable, 0, [](uint32_t) {});
  JobScheduler::AddDependency(&prerequisite, &awaited);
  SubmitOne(*scheduler, &awaited);
  FunctionJob helper(kJobReusable, kWaitable, [&](uint32_t) { scheduler->WaitAndHelp(&awaited); });
  SubmitOne(*scheduler, &helper);
  ASSERT_TRUE(Eventually([&] { return helper.state.load() == kJobStateRunning; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the helper is asleep

  SubmitOne(*scheduler, &prerequisite);
  EXPECT_TRUE(Eventually([&] { return IsJobStateFinished(helper.state.load()); }));
  while (!IsJobStateFinished(helper.state.load())) {  // a job run here wakes it
    FunctionJob nudge(kJobKeepAfterRun, 0, [](uint32_t) {});
    scheduler->RunInline(&nudge);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(IsJobStateFinished(awaited.state.load()));
}

TEST(JobTest, MainThreadJobsWaitForThePumpInOrder) {
  auto scheduler = StartScheduler(2);
  constexpr int kJobs = 40;  // more than the first ring holds
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  std::vector<std::unique_ptr<FunctionJob>> jobs;
  std::vector<JobCore*> list;
  for (int i = 0; i < kJobs; ++i) {
    // Placement 1: main thread only.
    jobs.push_back(std::make_unique<FunctionJob>(kJobKeepAfterRun, 1, [&, i](uint32_t argument) {
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
      EXPECT_EQ(argument, 7u);
    }));
    list.push_back(jobs.back().get());
  }
  // Submitted from a worker, they still wait for the main thread.
  FunctionJob submitter(kJobReusable, kWaitable,
                        [&](uint32_t) { scheduler->Submit(list.data(), kJobs); });
  SubmitOne(*scheduler, &submitter);
  scheduler->Wait(&submitter);
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(scheduler->WaitForMainThreadJobs(5000));

  const JobInlineContext context{7};
  JobScheduler::SetInlineContext(&context);
  EXPECT_EQ(scheduler->RunMainThreadJobs(), static_cast<uint32_t>(kJobs));
  ASSERT_EQ(order.size(), size_t{kJobs});
  for (int i = 0; i < kJobs; ++i) {
    EXPECT_EQ(order[i], i);
    EXPECT_EQ(threads[i], std::this_thread::get_id());
  }

  // A light main-thread job runs at once on a thread with an inline context.
  JobCallback light;
  light.Init("light", 3, 1);
  SubmitOne(*scheduler, &light);
  EXPECT_EQ(light.state.load(), kJobStateFinished);
  EXPECT_EQ(scheduler->RunMainThreadJobs(), 0u);
  JobScheduler::SetInlineContext(nullptr);
}

// Queues of four: what does not fit runs on the submitting thread, and every
// job still runs exactly once.
TEST(JobTest, FullQueuesRunTheRestOnTheSubmitter) {
  auto scheduler = StartScheduler(2, 4, 4);
  constexpr int kJobs = 200;
  for (bool from_worker : {false, true}) {
    SCOPED_TRACE(from_worker ? "from a worker" : "from the main thread");
    std::vector<std::atomic<int>> runs(kJobs);
    std::atomic<int> on_submitter{0};
    std::thread::id submitter_thread;
    FunctionJob sync(kJobReusable, kWaitable, [](uint32_t) {});
    auto submit = [&] {
      submitter_thread = std::this_thread::get_id();
      std::vector<JobCore*> jobs;
      for (int i = 0; i < kJobs; ++i) {
        auto* job = new FunctionJob(kJobDeleteAfterRun, 0, [&, i](uint32_t) {
          ++runs[i];
          if (std::this_thread::get_id() == submitter_thread) ++on_submitter;
          std::this_thread::sleep_for(std::chrono::microseconds(20));
        });
        JobScheduler::AddDependency(job, &sync);
        jobs.push_back(job);
      }
      jobs.push_back(&sync);
      scheduler->Submit(jobs.data(), static_cast<uint32_t>(jobs.size()));
    };
    FunctionJob submitter(kJobReusable, kWaitable, [&](uint32_t) { submit(); });
    if (from_worker) {
      SubmitOne(*scheduler, &submitter);
    } else {
      submit();
    }
    // Until it is armed, a reusable job counts as finished: the submitter first.
    if (from_worker) scheduler->Wait(&submitter);
    scheduler->Wait(&sync);
    for (int i = 0; i < kJobs; ++i) EXPECT_EQ(runs[i], 1) << "job " << i;
    EXPECT_GT(on_submitter, 0);
  }
}

}  // namespace
}  // namespace tsr
