#include "physics/jobs/internal/my_task_scheduler.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "physics/physics_hooks.h"
#include "physics/world/physics_world.h"
#include "support/process/job_scheduling.h"
#include "system/jobs/job_scheduler.h"

namespace tsr {
namespace {

using test::CallOnWorker;
using test::StartScheduler;

// Counts the visits of every index and records the ranges it was handed.
class CountingLoop : public btIParallelForBody {
 public:
  CountingLoop(int32_t begin, int32_t end)
      : begin_(begin), visits_(end > begin ? end - begin : 0) {}
  void forLoop(int begin, int end) const override {
    for (int i = begin; i < end; ++i) ++visits_[static_cast<size_t>(i - begin_)];
    std::lock_guard<std::mutex> guard(mutex_);
    ranges_.insert({begin, end});
  }
  bool EachVisitedOnce() const {
    for (const std::atomic<int>& count : visits_) {
      if (count != 1) return false;
    }
    return true;
  }
  const std::set<std::pair<int, int>>& Ranges() const { return ranges_; }

 private:
  int32_t begin_;
  mutable std::vector<std::atomic<int>> visits_;
  mutable std::mutex mutex_;
  mutable std::set<std::pair<int, int>> ranges_;
};

class IndexSum : public btIParallelSumBody {
 public:
  btScalar sumLoop(int begin, int end) const override {
    btScalar sum = 0;
    for (int i = begin; i < end; ++i) sum += static_cast<btScalar>(i);
    return sum;
  }
};

TEST(MyTaskSchedulerTest, PlanCutsTheRangeAndSubdividesFromFourJobsPerWorker) {
  struct Case {
    int32_t begin, end, grain;
    uint32_t workers;
    int32_t prepared, used;
    uint32_t subdivide;
    int32_t chunk;
  };
  const Case cases[] = {
      {0, 0, 5, 2, 1, 0, 0, 0},          // empty: one prepared, none used
      {0, 3, 5, 2, 1, 1, 0, 0},          // shorter than the grain
      {0, 10, 5, 2, 3, 2, 0, 0},         // even division leaves the last prepared job unused
      {0, 7, 1, 2, 8, 7, 0, 0},          // 7 < 4W: direct
      {0, 8, 1, 2, 9, 8, 2, 4},          // 8 = 4W: one subdivide job per worker
      {0, 100, 1, 24, 101, 100, 24, 5},  // the later subdivide jobs cover nothing
      {0, 10, 0, 1, 11, 10, 1, 10},      // grain 0 counts as 1
      {0, 10, -3, 8, 11, 10, 0, 0},      // so does a negative one
      {5, 0, 1, 2, 0, 0, 0, 0},          // a reversed range prepares nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "[" << c.begin << ", " << c.end << ") grain " << c.grain << " W " << c.workers);
    const ParallelForPlan plan = PlanParallelFor(c.begin, c.end, c.grain, c.workers);
    EXPECT_EQ(plan.prepared, c.prepared);
    EXPECT_EQ(plan.used, c.used);
    EXPECT_EQ(plan.subdivide, c.subdivide);
    EXPECT_EQ(plan.chunk, c.chunk);
  }
}

// Every index runs once, in ranges of the grain, whether the caller blocks (no worker) or
// helps (a worker), directly or through subdivide jobs, with more workers than the 16 slots
// the library's thread limit suggests, and with a thread capacity so small that every
// subdivide job hands out one job at a time.
TEST(MyTaskSchedulerTest, ParallelForRunsEveryIndexOnceFromAnyCaller) {
  struct Setup {
    uint32_t workers;
    uint32_t thread_capacity;
  };
  struct Range {
    int32_t begin, end, grain;
    size_t ranges;
  };
  const Setup setups[] = {{1, 0}, {4, 0}, {24, 0}, {2, 2}};
  const Range ranges[] = {{0, 0, 5, 0},       {0, 3, 5, 1},       {0, 10, 5, 2},
                          {-7, 993, 1, 1000}, {0, 1000, 0, 1000}, {3, 2000, 64, 32}};
  for (const Setup& setup : setups) {
    JobScheduler::Config config;
    config.worker_count = setup.workers;
    config.thread_capacity = setup.thread_capacity;
    auto scheduler = std::make_unique<JobScheduler>(config);
    MyTaskScheduler& tasks = GetMyTaskScheduler();
    EXPECT_EQ(tasks.getNumThreads(), static_cast<int>(setup.workers));
    for (const Range& range : ranges) {
      for (bool on_worker : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << "W " << setup.workers << " capacity " << setup.thread_capacity << " ["
                     << range.begin << ", " << range.end << ") grain " << range.grain
                     << (on_worker ? " from a worker" : " from outside"));
        CountingLoop loop(range.begin, range.end);
        auto run = [&] { tasks.parallelFor(range.begin, range.end, range.grain, loop); };
        if (on_worker) {
          CallOnWorker(*scheduler, run);
        } else {
          run();
        }
        EXPECT_TRUE(loop.EachVisitedOnce());
        EXPECT_EQ(loop.Ranges().size(), range.ranges);
      }
    }
  }
}

TEST(MyTaskSchedulerTest, ParallelSumAddsTheRangesWhoeverHelps) {
  for (uint32_t workers : {1u, 3u, 24u}) {
    SCOPED_TRACE(workers);
    auto scheduler = StartScheduler(workers);
    MyTaskScheduler& tasks = GetMyTaskScheduler();
    IndexSum sum;
    EXPECT_EQ(tasks.parallelSum(0, 1000, 7, sum), 499500.0f);
    EXPECT_EQ(tasks.parallelSum(0, 1000, 1, sum), 499500.0f);  // through subdivide jobs
    EXPECT_EQ(tasks.parallelSum(0, 1000, 0, sum), 499500.0f);
    EXPECT_EQ(tasks.parallelSum(4, 4, 3, sum), 0.0f);
    btScalar from_worker = -1;
    CallOnWorker(*scheduler, [&] { from_worker = tasks.parallelSum(0, 1000, 10, sum); });
    EXPECT_EQ(from_worker, 499500.0f);
  }
}

TEST(MyTaskSchedulerTest, WithoutWorkersTheRangesRunOnTheCaller) {
  ASSERT_EQ(JobScheduler::Get(), nullptr);
  MyTaskScheduler& tasks = GetMyTaskScheduler();
  CountingLoop loop(0, 10);
  tasks.parallelFor(0, 10, 4, loop);
  EXPECT_TRUE(loop.EachVisitedOnce());
  EXPECT_EQ(loop.Ranges(), (std::set<std::pair<int, int>>{{0, 4}, {4, 8}, {8, 10}}));
  EXPECT_EQ(tasks.parallelSum(0, 1000, 0, IndexSum()), 499500.0f);
}

TEST(MyTaskSchedulerTest, ThePhysicsHooksHandItToTheLibrary) {
  InstallPhysicsHooks();
  PhysicsWorld world(nullptr);
  EXPECT_EQ(btGetTaskScheduler(), &GetMyTaskScheduler());
  EXPECT_EQ(GetMyTaskScheduler().getMaxNumThreads(), 16);
}

}  // namespace
}  // namespace tsr
