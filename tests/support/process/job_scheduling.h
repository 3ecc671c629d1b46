#pragma once
// A job scheduler started for one test, and a job that holds one of its workers so that what is
// submitted after it stays queued until the test releases it.
//
//   auto scheduler = StartScheduler(1);
//   BlockingJob block;
//   JobCore* core = &block;
//   scheduler->Submit(&core, 1);
//   ASSERT_TRUE(Eventually([&] { return block.started.load(); }));
//   ...                                   // the only worker is busy: loads queue up
//   block.released = true;

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "system/jobs/job.h"
#include "system/jobs/job_scheduler.h"

namespace tsr::test {

// The process-wide scheduler for the test's life, with `workers` workers.
inline std::unique_ptr<JobScheduler> StartScheduler(
    uint32_t workers, uint32_t queue_capacity = JobScheduler::Config{}.queue_capacity,
    uint32_t deque_capacity = JobScheduler::Config{}.deque_capacity) {
  JobScheduler::Config config;
  config.worker_count = workers;
  config.queue_capacity = queue_capacity;
  config.deque_capacity = deque_capacity;
  return std::make_unique<JobScheduler>(config);
}

class BlockingJob final : public Job {
 public:
  BlockingJob() { Init("block", kJobKeepAfterRun, 0); }
  void Execute(uint32_t) override {
    started = true;
    while (!released) std::this_thread::yield();
  }
  std::atomic<bool> started{false};
  std::atomic<bool> released{false};
};

// Runs `work` on one of the scheduler's workers and returns when it has run.
inline void CallOnWorker(JobScheduler& scheduler, std::function<void()> work) {
  class CallJob final : public Job {
   public:
    explicit CallJob(std::function<void()> call) : call_(std::move(call)) {
      Init("call", kJobReusable, 2);  // placement 2: JobScheduler::Wait is woken
    }
    void Execute(uint32_t) override { call_(); }

   private:
    std::function<void()> call_;
  };
  CallJob job(std::move(work));
  JobCore* core = &job;
  scheduler.Submit(&core, 1);
  scheduler.Wait(&job);
}

}  // namespace tsr::test
