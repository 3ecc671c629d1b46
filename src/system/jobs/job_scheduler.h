#pragma once
// The process-wide job scheduler: one thread per worker, each with a
// work-stealing deque, a bounded queue shared by every other submitter, and a
// queue of jobs that only the main thread runs. Jobs and their dependant
// lists are in system/job.h; waiting rests on system/address_wait.h.

#include <atomic>
#include <cstdint>
#include <memory>

#include "system/jobs/job.h"
#include "system/threads/critical_section.h"
#include "system/threads/thread_manager.h"

namespace tsr {

// Tells threads waiting for a job of one worker that the worker has finished
// a job. Every waiter is woken, so any number of threads may wait for jobs of
// the same worker.
class JobWorkerRunSignal {
 public:
  // A waiter begins, then looks at its job, and waits only while the job is
  // still running; the value BeginWait returns is what Wait waits past.
  uint32_t BeginWait();
  void Wait(uint32_t runs_seen);
  void EndWait();
  // Called by the worker after each job it runs.
  void Signal();

 private:
  std::atomic<uint32_t> runs_{0};
  std::atomic<uint32_t> waiters_{0};
};

// A worker's own deque: the worker pushes and pops at the bottom, other
// threads take from the top. Fixed capacity, a power of two.
struct JobWorkerDeque {
  std::unique_ptr<std::atomic<JobCore*>[]> items;
  uint32_t mask = 0;  // capacity - 1
  alignas(64) std::atomic<uint32_t> bottom{0};
  alignas(64) std::atomic<uint32_t> top{0};
};

struct alignas(64) JobWorkerRecord {
  JobWorkerRunSignal wake_signal;
  uint32_t index = 0;
  JobWorkerDeque deque;
};

// What a thread that may run main-thread jobs inline hands to them.
struct JobInlineContext {
  uint32_t flags = 0;
};

class JobScheduler {
 public:
  struct Config {
    uint32_t worker_count = 0;     // 0: one per processor
    uint32_t thread_capacity = 0;  // 0: the workers and the main thread
    uint32_t deque_capacity = 1024;
    uint32_t queue_capacity = 4096;
    uint32_t main_thread_wake_limit = 1;
  };

  // Starts the workers and becomes the process-wide scheduler; only one
  // exists at a time. Capacities are rounded up to powers of two.
  explicit JobScheduler(const Config& config);
  // Lets the workers run what is queued for them, then stops and joins them.
  // Main-thread jobs still queued are not run.
  ~JobScheduler();
  JobScheduler(const JobScheduler&) = delete;
  JobScheduler& operator=(const JobScheduler&) = delete;

  // The process-wide scheduler; null while none exists.
  static JobScheduler* Get();

  // Counts down each job's prerequisites by one and submits the jobs that
  // become ready. Without a scheduler they run on the calling thread.
  static void ReleaseDependants(JobCore* const* jobs, uint32_t count);
  // Queues ready jobs (the array's order is changed); jobs flagged to run at
  // once may run on the calling thread before this returns.
  void SubmitBatch(JobCore** jobs, uint32_t count);
  // The next job for `worker` (null: a thread that is not a worker, which
  // only takes from the shared queue and other workers), or null.
  JobCore* PopJob(JobWorkerRecord* worker);
  // Run a job on the calling thread, a worker or not.
  void RunOnWorker(JobCore* job);
  void RunInline(JobCore* job);
  // Blocks until the job's state says finished.
  void Wait(JobCore* job);
  // Runs other jobs while it waits; returns the top three bits of the final
  // state. Off the workers it helps from the shared queue and other workers.
  uint32_t WaitAndHelp(JobCore* job);

  // Linking and submitting. A prerequisite counts in its dependant's state
  // until it has run; Submit arms the jobs and queues those with no
  // unfinished prerequisite; the others follow when their last one has run.
  static void AddDependency(JobCore* prerequisite, JobCore* dependant);
  void Submit(JobCore* const* jobs, uint32_t count);

  // The main thread's pump: runs the queued main-thread jobs inline, oldest
  // first; returns how many ran.
  uint32_t RunMainThreadJobs();
  // Waits up to `milliseconds` for main-thread jobs to be queued.
  bool WaitForMainThreadJobs(uint32_t milliseconds);
  // Lets the calling thread run main-thread jobs inline (null: no longer);
  // returns the context it had.
  static const JobInlineContext* SetInlineContext(const JobInlineContext* context);

  static bool IsWorkerThread();
  static int32_t GetCurrentWorkerIndex();  // -1 off the workers
  static uint32_t GetWorkerCount();        // 0 without a scheduler
  static uint32_t GetThreadCapacity();

 private:
  class WorkerThread;
  struct QueueCell {
    std::atomic<uint32_t> sequence{0};
    JobCore* job = nullptr;
  };

  void WorkerLoop(JobWorkerRecord* worker);
  void PushMainThreadJobs(JobCore** jobs, uint32_t count);
  void PlaceJobs(JobWorkerRecord* worker, JobCore** jobs, uint32_t count);
  uint32_t PushOwnDeque(JobWorkerRecord* worker, JobCore** jobs, uint32_t count);
  uint32_t EnqueueShared(JobCore** jobs, uint32_t count);
  JobCore* DequeueShared();
  JobCore* Steal(JobWorkerRecord* thief);
  bool HasQueuedJobs() const;
  void WakeWorkers(uint32_t placed);
  void WakeSleepers();
  // The worker that runs `job` as `state` says, or -1.
  int32_t RunningWorker(const JobCore* job, int32_t state) const;
  void WaitForWorkerRun(int32_t worker_index, const JobCore* job, int32_t state);
  void SleepUntilJobStarts(JobWorkerRecord* worker, const JobCore* job, int32_t state);

  const uint32_t worker_count_;
  const uint32_t thread_capacity_;
  std::unique_ptr<JobWorkerRecord[]> workers_;
  std::unique_ptr<std::unique_ptr<WorkerThread>[]> threads_;
  LightweightSemaphore worker_wake_;
  // One bit per helping waiter asleep (worker index mod 32).
  alignas(64) std::atomic<uint32_t> sleepers_{0};
  std::atomic<bool> stopping_{false};

  std::unique_ptr<QueueCell[]> cells_;
  uint32_t queue_mask_;
  alignas(64) std::atomic<uint32_t> enqueue_position_{0};
  alignas(64) std::atomic<uint32_t> dequeue_position_{0};

  CriticalSection main_lock_;
  JobCore** main_ring_ = nullptr;
  uint32_t main_capacity_ = 0;
  uint32_t main_head_ = 0;  // pushes land here
  uint32_t main_tail_ = 0;  // the pump takes from here
  LightweightSemaphore main_wake_;
  const uint32_t main_wake_limit_;
};

}  // namespace tsr
