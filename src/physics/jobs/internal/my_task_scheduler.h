#pragma once
// MyTaskScheduler: the physics library's task-scheduler interface on the engine's job
// scheduler. A loop over [begin, end) is cut into ranges of the grain size, each range is one
// job, and the caller waits for a sync job that depends on all of them. Once there are at least
// four jobs per worker the jobs are handed out by one subdivide job per worker, so that
// submitting is spread over the workers too.
//
//   MyTaskScheduler& scheduler = GetMyTaskScheduler();
//   scheduler.parallelFor(0, count, 64, body);   // returns when every range has run

#include <LinearMath/btThreads.h>

#include <cstdint>

namespace tsr {

// How a call cuts its range, and how its jobs reach the workers.
struct ParallelForPlan {
  int32_t grain = 1;       // the grain used (at least 1)
  int32_t prepared = 0;    // jobs prepared: (end - begin) / grain + 1
  int32_t used = 0;        // jobs that hold a range
  uint32_t subdivide = 0;  // subdivide jobs (0: the jobs are submitted directly)
  int32_t chunk = 0;       // physics jobs per subdivide job
};

// Below this many jobs per worker the jobs are submitted directly.
inline constexpr int32_t kSubdivideJobsPerWorker = 4;
// Jobs per call kept on the caller's stack; more take a heap block.
inline constexpr int32_t kInlineBulletJobs = 32;
// Worker records kept on the caller's stack; more workers take a heap block.
inline constexpr uint32_t kInlineWorkerSlots = 16;

ParallelForPlan PlanParallelFor(int32_t begin, int32_t end, int32_t grain, uint32_t workers);

class MyTaskScheduler : public btITaskScheduler {
 public:
  MyTaskScheduler();

  int getMaxNumThreads() const override { return 16; }
  int getNumThreads() const override;
  void setNumThreads(int count) override {}
  void parallelFor(int begin, int end, int grain, const btIParallelForBody& body) override;
  btScalar parallelSum(int begin, int end, int grain, const btIParallelSumBody& body) override;
  void sleepWorkerThreadsHint() override {}
};

// The process-wide instance, made on first use and kept to process exit.
MyTaskScheduler& GetMyTaskScheduler();

}  // namespace tsr
