// Submitting, running and waiting for 100,000 empty jobs that share one
// dependant (a join job), on a worker per processor: the job scheduler against
// a plain thread pool (a mutex- and condition-guarded queue of functions and
// a countdown), with as many threads.

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "system/jobs/job.h"
#include "system/jobs/job_scheduler.h"

namespace {

constexpr uint32_t kJobs = 100000;

uint32_t Processors() {
  return std::max(1u, std::thread::hardware_concurrency());
}

class EmptyJob final : public tsr::Job {
 public:
  EmptyJob() { Init("empty", tsr::kJobDeleteAfterRun, 0); }
  void Execute(uint32_t) override {}
};

void BM_JobScheduler(benchmark::State& state) {
  tsr::JobScheduler::Config config;
  config.worker_count = Processors();
  config.queue_capacity = kJobs + 1;  // every job finds room
  tsr::JobScheduler scheduler(config);
  std::vector<tsr::JobCore*> jobs(kJobs + 1);
  for (auto _ : state) {
    tsr::JobCallback join;
    join.Init("join", tsr::kJobReusable, 2);  // placement 2: wakes its waiter
    for (uint32_t i = 0; i < kJobs; ++i) {
      jobs[i] = new EmptyJob;
      tsr::JobScheduler::AddDependency(jobs[i], &join);
    }
    jobs[kJobs] = &join;
    scheduler.Submit(jobs.data(), kJobs + 1);
    scheduler.Wait(&join);
  }
  state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_JobScheduler)->Unit(benchmark::kMillisecond)->UseRealTime();

class ThreadPool {
 public:
  explicit ThreadPool(uint32_t threads) {
    for (uint32_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Loop(); });
  }
  ~ThreadPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  void Submit(std::function<void()> work) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(work));
    }
    ready_.notify_one();
  }

 private:
  void Loop() {
    for (;;) {
      std::function<void()> work;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        work = std::move(queue_.front());
        queue_.pop_front();
      }
      work();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

void BM_ThreadPool(benchmark::State& state) {
  ThreadPool pool(Processors());
  for (auto _ : state) {
    std::latch join(kJobs);  // the shared dependant: done when every job counted down
    for (uint32_t i = 0; i < kJobs; ++i) pool.Submit([&join] { join.count_down(); });
    join.wait();
  }
  state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_ThreadPool)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
