/*
 * Runs jobs on a set of worker threads and lets other threads submit, wait and help. Submit arms
 * jobs, and those without open prerequisites go through SubmitBatch, which runs some at once and
 * puts the rest in the main-thread ring, the submitting worker's own deque or the shared queue.
 * Workers take jobs back out with PopJob; a finishing job's entry calls ReleaseDependants, which
 * sends newly ready jobs through SubmitBatch again. Waiters sleep on the job's state word, on the
 * run signal of the worker that runs it, or on the common sleepers word. The state word ties these
 * together, as it holds the open prerequisites before a run and the worker's index during it.
 */
#include "system/jobs/job_scheduler.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <thread>

#include "platform/threads/clock.h"
#include "system/containers/local_array.h"
#include "system/memory/memory.h"
#include "system/threads/address_wait.h"
#include "system/time/timer.h"

namespace tsr {
namespace {

// Must be a power of two, because ring positions are masked with capacity - 1; doubling keeps it
// one.
constexpr uint32_t kMinMainThreadCapacity = 16;
constexpr uint32_t kSleeperBits = 32;

std::atomic<JobScheduler*> g_scheduler{nullptr};
// Set for the length of WorkerLoop; null marks a thread that is not a worker.
thread_local JobWorkerRecord* t_worker = nullptr;
thread_local const JobInlineContext* t_inline_context = nullptr;

// A value of 100 gives 128, and 0 gives the minimum. Values above 0x80000000 have no 32-bit power
// of two to round up to.
uint32_t PowerOfTwoAtLeast(uint32_t value, uint32_t minimum) {
  return std::bit_ceil(std::max(value, minimum));
}

// hardware_concurrency may answer 0 when the number is unknown; one worker is the least.
uint32_t DefaultWorkerCount() {
  return std::max(1u, std::thread::hardware_concurrency());
}

bool IsMainThreadJob(const JobCore* job) {
  return (job->flags.load(std::memory_order_acquire) & kJobFlagMainThread) != 0;
}

// A job in the list `jobs` moves up by one when its state goes exactly to
// kJobStateWaiting: armed, with no prerequisite left.
template <typename Array>
void CollectReleased(JobCore* const* jobs, uint32_t count, Array* ready) {
  for (uint32_t i = 0; i < count; ++i) {
    // fetch_sub returns the old value, hence the second - 1. A job armed with two prerequisites
    // goes 0x20000002, 0x20000001, 0x20000000, and only the last step pushes it. A job not yet
    // submitted goes from 1 to 0 and is left for Submit to find.
    if (jobs[i]->state.fetch_sub(1, std::memory_order_acq_rel) - 1 == kJobStateWaiting) {
      ready->Push(jobs[i]);
    }
  }
}

// Without a scheduler nothing else would ever run a released job.
void RunHere(JobCore* job) {
  job->state.exchange(kJobStateRunningInline, std::memory_order_acq_rel);
  const JobInlineContext* context = t_inline_context;
  job->entry(job, context != nullptr ? context->flags : 0);
}

// Ticks of the performance counter in one millisecond, for short polls.
uint64_t TicksPerMillisecond() {
  static const uint64_t ticks = [] {
    int64_t frequency = 0;
    platform::QueryPerformanceFrequency(&frequency);
    // A frequency of 10,000,000 gives 10,000 ticks. The minimum of 1 keeps a poll's deadline ahead
    // of the present even with a very coarse counter.
    return std::max<uint64_t>(1, static_cast<uint64_t>(frequency) / 1000);
  }();
  return ticks;
}

}  // namespace

class JobScheduler::WorkerThread final : public CThread {
 public:
  WorkerThread(JobScheduler* scheduler, JobWorkerRecord* worker)
      : scheduler_(scheduler), worker_(worker) {}
  void Run() override { scheduler_->WorkerLoop(worker_); }

 private:
  JobScheduler* scheduler_;
  JobWorkerRecord* worker_;
};

// A waiter calls BeginWait, tests its condition again, passes the count it got to Wait, then calls
// EndWait. It registers before it reads the count, while Signal raises the count before it reads
// the waiters. So either Signal sees the waiter or the waiter sees the new count, and no run slips
// by between the two.
uint32_t JobWorkerRunSignal::BeginWait() {
  waiters_.fetch_add(1, std::memory_order_seq_cst);
  return runs_.load(std::memory_order_seq_cst);
}

void JobWorkerRunSignal::Wait(uint32_t runs_seen) {
  WaitOnAddress(&runs_, runs_seen, kAnyWaitMask, kNoAddressDeadline);
}

void JobWorkerRunSignal::EndWait() {
  waiters_.fetch_sub(1, std::memory_order_seq_cst);
}

void JobWorkerRunSignal::Signal() {
  runs_.fetch_add(1, std::memory_order_seq_cst);
  if (waiters_.load(std::memory_order_seq_cst) != 0) {
    WakeByAddress(&runs_, kWakeAllWaiters, kAnyWaitMask);
  }
}

// Everything a worker touches is built before the first thread starts, since a running worker may
// look into the shared queue and every other worker's deque at once. Zero counts in the config
// choose defaults: 8 hardware threads give 8 workers and a thread capacity of 9.
JobScheduler::JobScheduler(const Config& config)
    : worker_count_(config.worker_count != 0 ? config.worker_count : DefaultWorkerCount()),
      thread_capacity_(config.thread_capacity != 0 ? config.thread_capacity : worker_count_ + 1),
      workers_(new JobWorkerRecord[worker_count_]),
      threads_(new std::unique_ptr<WorkerThread>[worker_count_]),
      worker_wake_(0, std::numeric_limits<int32_t>::max()),
      queue_mask_(PowerOfTwoAtLeast(config.queue_capacity, 2) - 1),
      main_capacity_(kMinMainThreadCapacity),
      main_wake_(0, std::numeric_limits<int32_t>::max()),
      main_wake_limit_(std::max(1u, config.main_thread_wake_limit)) {
  JobScheduler* expected = nullptr;
  // Claims the single global slot, through which the static methods find the scheduler.
  if (!g_scheduler.compare_exchange_strong(expected, this)) {
    std::fprintf(stderr, "A second job scheduler was created while one exists\n");
    std::abort();
  }
  cells_.reset(new QueueCell[queue_mask_ + 1]);
  // A sequence equal to the position marks a cell as free, so cell i is ready for the enqueue at
  // position i.
  for (uint32_t i = 0; i <= queue_mask_; ++i)
    cells_[i].sequence.store(i, std::memory_order_relaxed);
  main_ring_ = static_cast<JobCore**>(MemAlloc(main_capacity_ * sizeof(JobCore*)));
  const uint32_t deque_capacity = PowerOfTwoAtLeast(config.deque_capacity, 2);
  for (uint32_t i = 0; i < worker_count_; ++i) {
    JobWorkerRecord& worker = workers_[i];
    worker.index = i;
    worker.deque.items.reset(new std::atomic<JobCore*>[deque_capacity]);
    worker.deque.mask = deque_capacity - 1;
  }
  for (uint32_t i = 0; i < worker_count_; ++i) {
    threads_[i] = std::make_unique<WorkerThread>(this, &workers_[i]);
    // The prefix has 12 characters and a 32-bit number at most 10 digits, so the name always fits.
    char name[32];
    std::snprintf(name, sizeof(name), "tsrJobWorker%u", i);
    threads_[i]->Start(name, {});
  }
}

// The flag is set before the signals, so a worker woken by one finds it. Workers test it only when
// PopJob comes back empty, so they go on with jobs they can still take before they leave.
JobScheduler::~JobScheduler() {
  stopping_.store(true, std::memory_order_seq_cst);
  for (uint32_t i = 0; i < worker_count_; ++i) worker_wake_.Signal();
  for (uint32_t i = 0; i < worker_count_; ++i) threads_[i]->Join();
  MemFree(main_ring_);
  // Cleared last, so that jobs run by the workers on their way out still find the scheduler when
  // they release dependants.
  g_scheduler.store(nullptr, std::memory_order_release);
}

JobScheduler* JobScheduler::Get() {
  return g_scheduler.load(std::memory_order_acquire);
}

void JobScheduler::WorkerLoop(JobWorkerRecord* worker) {
  t_worker = worker;
  for (;;) {
    if (JobCore* job = PopJob(worker)) {
      RunOnWorker(job);
      continue;
    }
    if (stopping_.load(std::memory_order_acquire)) break;
    // A signal may outlive the job it announced, as another thread can take that job first; the
    // loop then just looks again and sleeps.
    worker_wake_.Wait();
  }
  t_worker = nullptr;
}

void JobScheduler::ReleaseDependants(JobCore* const* jobs, uint32_t count) {
  LocalArray<JobCore*, 32> ready;
  // All dependants are counted down before any is submitted, so those that became ready travel as
  // one batch.
  CollectReleased(jobs, count, &ready);
  if (ready.IsEmpty()) return;
  if (JobScheduler* scheduler = Get()) {
    scheduler->SubmitBatch(ready.Data(), ready.Count());
  } else {
    for (JobCore* job : ready) RunHere(job);
  }
}

// Uses the caller's array as its workspace: jobs to be queued are packed to the front and then
// reordered, so the contents mean nothing to the caller afterwards.
void JobScheduler::SubmitBatch(JobCore** jobs, uint32_t count) {
  JobWorkerRecord* worker = t_worker;
  const bool can_run_inline = t_inline_context != nullptr;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count; ++i) {
    JobCore* job = jobs[i];
    job->state.exchange(kJobStateSubmitted, std::memory_order_acq_rel);
    const uint32_t flags = job->flags.load(std::memory_order_acquire);
    if ((flags & kJobFlagRunAtOnce) != 0) {
      const bool main_thread = (flags & kJobFlagMainThread) != 0;
      // A run-at-once job runs here only if the thread fits: a worker for ordinary jobs, a thread
      // with an inline context for main-thread jobs. Otherwise it is queued like the rest. Running
      // it nests inside the current job, so chains of join points deepen the stack.
      if (!main_thread && worker != nullptr) {
        RunOnWorker(job);
        continue;
      }
      if (main_thread && can_run_inline) {
        RunInline(job);
        continue;
      }
    }
    // `kept` never passes `i`, so no entry is overwritten before it has been read.
    jobs[kept++] = job;
  }
  JobCore** main_jobs =
      std::partition(jobs, jobs + kept, [](const JobCore* job) { return !IsMainThreadJob(job); });
  // Pushed before PlaceJobs, which may run a job itself and would hold these up meanwhile.
  PushMainThreadJobs(main_jobs, static_cast<uint32_t>(jobs + kept - main_jobs));
  PlaceJobs(worker, jobs, static_cast<uint32_t>(main_jobs - jobs));
}

void JobScheduler::PushMainThreadJobs(JobCore** jobs, uint32_t count) {
  if (count == 0) return;
  {
    CriticalSectionGuard guard(main_lock_);
    for (uint32_t i = 0; i < count; ++i) {
      // Head and tail only count up and are masked on access, so their difference is the number of
      // queued jobs even after 32-bit wraparound.
      if (main_head_ - main_tail_ == main_capacity_) {
        // Doubled, the queued jobs copied in order to the start.
        const uint32_t capacity = main_capacity_ * 2;
        auto* ring = static_cast<JobCore**>(MemAlloc(capacity * sizeof(JobCore*)));
        std::memset(ring, 0, capacity * sizeof(JobCore*));
        for (uint32_t j = 0; j < main_capacity_; ++j) {
          // With a capacity of 16 and a tail of 20, the oldest job sits in slot 20 & 15 = 4 and
          // moves to slot 0. Head becomes 16, and the new capacity is 32.
          ring[j] = main_ring_[(main_tail_ + j) & (main_capacity_ - 1)];
        }
        MemFree(main_ring_);
        main_ring_ = ring;
        main_tail_ = 0;
        main_head_ = main_capacity_;
        main_capacity_ = capacity;
      }
      main_ring_[main_head_++ & (main_capacity_ - 1)] = jobs[i];
    }
  }
  // RunMainThreadJobs empties the whole ring, so fewer wakes than jobs can do: 10 jobs with a
  // limit of 1 give one signal.
  const uint32_t wakes = std::min(count, main_wake_limit_);
  for (uint32_t i = 0; i < wakes; ++i) main_wake_.Signal();
}

// With 10 jobs and room for 6, six are placed, the seventh runs here, and the loop tries again
// with the remaining three.
void JobScheduler::PlaceJobs(JobWorkerRecord* worker, JobCore** jobs, uint32_t count) {
  while (count > 0) {
    const uint32_t placed =
        worker != nullptr ? PushOwnDeque(worker, jobs, count) : EnqueueShared(jobs, count);
    jobs += placed;
    count -= placed;
    WakeWorkers(placed);
    if (count == 0) break;
    // No room: the submitter does one job itself, which also makes room.
    JobCore* job = *jobs++;
    --count;
    if (worker != nullptr) {
      RunOnWorker(job);
    } else {
      RunInline(job);
    }
  }
}

// Called only by the deque's owner, the one thread that writes `bottom`, so a relaxed load of it
// is enough. Thieves may raise `top` meanwhile, which only makes the real room larger than
// computed. With 8 slots, bottom 10 and top 4, six are in use and two can be filled.
uint32_t JobScheduler::PushOwnDeque(JobWorkerRecord* worker, JobCore** jobs, uint32_t count) {
  JobWorkerDeque& deque = worker->deque;
  const uint32_t bottom = deque.bottom.load(std::memory_order_relaxed);
  const uint32_t top = deque.top.load(std::memory_order_acquire);
  const uint32_t room = deque.mask + 1 - (bottom - top);
  const uint32_t placed = std::min(room, count);
  for (uint32_t i = 0; i < placed; ++i) {
    deque.items[(bottom + i) & deque.mask].store(jobs[i], std::memory_order_relaxed);
  }
  // Sequentially consistent, so that the test of the sleepers word that
  // follows cannot pass before the jobs are visible (see SleepUntilJobStarts).
  if (placed != 0) deque.bottom.store(bottom + placed, std::memory_order_seq_cst);
  return placed;
}

// Each cell's sequence tells whose turn it is. In a queue of 8 cells, cell 3 starts at 3 (free for
// position 3), becomes 4 once filled, and 11 once emptied, which frees it for position 11. Returns
// how many jobs found room, which may be less than `count`.
uint32_t JobScheduler::EnqueueShared(JobCore** jobs, uint32_t count) {
  uint32_t placed = 0;
  while (placed < count) {
    uint32_t position = enqueue_position_.load(std::memory_order_relaxed);
    QueueCell* cell;
    for (;;) {
      cell = &cells_[position & queue_mask_];
      const uint32_t sequence = cell->sequence.load(std::memory_order_acquire);
      // The signed difference stays right when the 32-bit positions wrap. A negative lag means the
      // cell still belongs to the previous lap; a positive one means another thread has already
      // used this position.
      const int32_t lag = static_cast<int32_t>(sequence - position);
      if (lag == 0) {
        if (enqueue_position_.compare_exchange_weak(position, position + 1,
                                                    std::memory_order_relaxed)) {
          break;
        }
      } else if (lag < 0) {
        return placed;  // full
      } else {
        position = enqueue_position_.load(std::memory_order_relaxed);
      }
    }
    cell->job = jobs[placed++];
    // Hands the cell to a consumer, so the job must be in it by now. The strong order serves the
    // same purpose as that of `bottom` in PushOwnDeque.
    cell->sequence.store(position + 1, std::memory_order_seq_cst);
  }
  return placed;
}

JobCore* JobScheduler::DequeueShared() {
  uint32_t position = dequeue_position_.load(std::memory_order_relaxed);
  for (;;) {
    QueueCell& cell = cells_[position & queue_mask_];
    const uint32_t sequence = cell.sequence.load(std::memory_order_acquire);
    // A filled cell carries position + 1. A cell that a producer has claimed but not yet filled
    // counts as empty here.
    const int32_t lag = static_cast<int32_t>(sequence - (position + 1));
    if (lag == 0) {
      if (dequeue_position_.compare_exchange_weak(position, position + 1,
                                                  std::memory_order_relaxed)) {
        JobCore* job = cell.job;
        // Frees the cell for the enqueue one lap later; a producer may overwrite the job from here
        // on, so it is read first.
        cell.sequence.store(position + queue_mask_ + 1, std::memory_order_release);
        return job;
      }
    } else if (lag < 0) {
      return nullptr;  // empty
    } else {
      position = dequeue_position_.load(std::memory_order_relaxed);
    }
  }
}

// Looks in the worker's own deque first, newest job first, then in the shared queue, then at the
// other workers. A null worker skips the first step and may steal from all.
JobCore* JobScheduler::PopJob(JobWorkerRecord* worker) {
  if (worker != nullptr) {
    JobWorkerDeque& deque = worker->deque;
    const uint32_t bottom = deque.bottom.load(std::memory_order_relaxed) - 1;
    // Lowering `bottom` before reading `top` reserves the item against thieves, who read the two
    // in the opposite order. Both sides need sequential consistency, or owner and thief could each
    // miss the other's move and take the same job.
    deque.bottom.store(bottom, std::memory_order_seq_cst);
    uint32_t top = deque.top.load(std::memory_order_seq_cst);
    // An empty deque with bottom and top at 5 gives 4 - 5 = -1, and bottom goes back to 5.
    if (static_cast<int32_t>(bottom - top) < 0) {
      deque.bottom.store(bottom + 1, std::memory_order_relaxed);
    } else {
      JobCore* job = deque.items[bottom & deque.mask].load(std::memory_order_relaxed);
      if (bottom != top) return job;
      // The last item: thieves may be after it too.
      const bool won = deque.top.compare_exchange_strong(top, top + 1, std::memory_order_seq_cst);
      // Won or lost, `top` has moved past the last item, so this leaves the two equal and the
      // deque empty.
      deque.bottom.store(bottom + 1, std::memory_order_relaxed);
      if (won) return job;
    }
  }
  if (JobCore* job = DequeueShared()) return job;
  return Steal(worker);
}

JobCore* JobScheduler::Steal(JobWorkerRecord* thief) {
  for (uint32_t i = 0; i < worker_count_; ++i) {
    if (&workers_[i] == thief) continue;
    JobWorkerDeque& deque = workers_[i].deque;
    for (;;) {
      uint32_t top = deque.top.load(std::memory_order_seq_cst);
      const uint32_t bottom = deque.bottom.load(std::memory_order_seq_cst);
      // The owner may hold `bottom` one below `top` for a moment while it pops, so the test is
      // signed and includes negative values.
      if (static_cast<int32_t>(bottom - top) <= 0) break;
      JobCore* job = deque.items[top & deque.mask].load(std::memory_order_relaxed);
      // The job counts as taken only if `top` has not moved since it was read; otherwise the owner
      // or another thief got it, and the loop tries the next item.
      if (deque.top.compare_exchange_strong(top, top + 1, std::memory_order_seq_cst)) return job;
    }
  }
  return nullptr;
}

// Only looks and takes nothing, so the answer can be out of date on return. The main-thread ring
// is left out because PopJob does not take from it.
bool JobScheduler::HasQueuedJobs() const {
  const uint32_t position = dequeue_position_.load(std::memory_order_seq_cst);
  if (cells_[position & queue_mask_].sequence.load(std::memory_order_seq_cst) == position + 1) {
    return true;
  }
  for (uint32_t i = 0; i < worker_count_; ++i) {
    const JobWorkerDeque& deque = workers_[i].deque;
    const uint32_t top = deque.top.load(std::memory_order_seq_cst);
    if (static_cast<int32_t>(deque.bottom.load(std::memory_order_seq_cst) - top) > 0) return true;
  }
  return false;
}

void JobScheduler::WakeWorkers(uint32_t placed) {
  if (placed == 0) return;
  // 100 jobs on 8 workers give 8 signals; each woken worker goes on popping until nothing is left.
  const uint32_t wakes = std::min(placed, worker_count_);
  for (uint32_t i = 0; i < wakes; ++i) worker_wake_.Signal();
  // Helping waiters sleep on the sleepers word, not on the workers' signal;
  // when every worker is such a waiter, only this wakes one for the new jobs.
  WakeSleepers();
}

void JobScheduler::WakeSleepers() {
  if (sleepers_.load(std::memory_order_seq_cst) == 0) return;
  // Zeroing the word before the wake also catches a worker that has set its bit but is not asleep
  // yet: the word no longer has the value it is about to wait on.
  sleepers_.exchange(0, std::memory_order_seq_cst);
  WakeByAddress(&sleepers_, kWakeAllWaiters, kAnyWaitMask);
}

void JobScheduler::RunOnWorker(JobCore* job) {
  JobWorkerRecord* worker = t_worker;
  if (worker == nullptr) {
    RunInline(job);
    return;
  }
  // Read first: a job of kind 0 is gone once its entry returns.
  const uint32_t flags = job->flags.load(std::memory_order_acquire);
  // After the entry returns this serves only as a key for the wake and is not read through.
  const void* state_address = &job->state;
  // Worker 5 stores 0x60000005, from which RunningWorker gets the index whose run signal a waiter
  // should watch.
  job->state.exchange(kJobStateRunning | static_cast<int32_t>(worker->index),
                      std::memory_order_acq_rel);
  // Workers asleep in SleepUntilJobStarts can now see who runs the job and switch to that worker's
  // run signal.
  WakeSleepers();
  job->entry(job, worker->index);
  worker->wake_signal.Signal();
  if ((flags & kJobFlagWakeWaiters) != 0) {
    WakeByAddress(state_address, kWakeAllWaiters, kAnyWaitMask);
  }
}

void JobScheduler::RunInline(JobCore* job) {
  const uint32_t flags = job->flags.load(std::memory_order_acquire);
  const void* state_address = &job->state;
  RunHere(job);
  // Comes after the run, unlike in RunOnWorker: no worker's run signal reports an inline job, so
  // sleepers have to be told once it is done.
  WakeSleepers();
  if ((flags & kJobFlagWakeWaiters) != 0) {
    WakeByAddress(state_address, kWakeAllWaiters, kAnyWaitMask);
  }
}

int32_t JobScheduler::RunningWorker(const JobCore* job, int32_t state) const {
  if (IsMainThreadJob(job)) return -1;
  // This value has the same top three bits as a worker's running state, so it is sorted out before
  // those are tested.
  if (state == kJobStateRunningInline) return -1;
  if ((static_cast<uint32_t>(state) >> kJobStateTopShift) != 3) return -1;
  const uint32_t index = static_cast<uint32_t>(state) & kJobStateLowMask;
  return index < worker_count_ ? static_cast<int32_t>(index) : -1;
}

// Returns after any run of that worker, not just this job's, so callers test the state again in a
// loop. The state is compared after BeginWait, so a run that ends just before the sleep is
// noticed.
void JobScheduler::WaitForWorkerRun(int32_t worker_index, const JobCore* job, int32_t state) {
  JobWorkerRunSignal& signal = workers_[worker_index].wake_signal;
  const uint32_t runs = signal.BeginWait();
  if (job->state.load(std::memory_order_seq_cst) == state) signal.Wait(runs);
  signal.EndWait();
}

// Blocks without running other jobs.
void JobScheduler::Wait(JobCore* job) {
  for (;;) {
    const int32_t state = job->state.load(std::memory_order_acquire);
    if (IsJobStateFinished(state)) return;
    const int32_t worker_index = RunningWorker(job, state);
    if (worker_index >= 0) {
      WaitForWorkerRun(worker_index, job, state);
    } else {
      // Changes of state before the end of the run do not wake this address; the wake comes after
      // the run, from the job's kJobFlagWakeWaiters.
      WaitOnAddress(&job->state, static_cast<uint32_t>(state), kAnyWaitMask, kNoAddressDeadline);
    }
  }
}

void JobScheduler::SleepUntilJobStarts(JobWorkerRecord* worker, const JobCore* job, int32_t state) {
  // The modulo keeps the shift below the width of the word; worker 35 uses bit 3.
  const uint32_t bit = 1u << (worker->index % kSleeperBits);
  uint32_t value = sleepers_.load(std::memory_order_relaxed);
  uint32_t with_bit;
  do {
    with_bit = value | bit;
  } while (!sleepers_.compare_exchange_weak(value, with_bit, std::memory_order_seq_cst));
  // Jobs placed before the bit was seen would wake no one: look once more.
  if (job->state.load(std::memory_order_seq_cst) == state && !HasQueuedJobs()) {
    WaitOnAddress(&sleepers_, with_bit, kAnyWaitMask, kNoAddressDeadline);
  }
  sleepers_.fetch_and(~bit, std::memory_order_seq_cst);
}

// Runs whatever PopJob finds, perhaps the awaited job itself, and sleeps only when there is
// nothing to take. Each job run here nests on the caller's stack, so the wait can last longer than
// the awaited job. The result is 4, the top three bits of the finished state.
uint32_t JobScheduler::WaitAndHelp(JobCore* job) {
  JobWorkerRecord* worker = t_worker;
  int32_t state;
  while (!IsJobStateFinished(state = job->state.load(std::memory_order_acquire))) {
    if (JobCore* other = PopJob(worker)) {
      if (worker != nullptr) {
        RunOnWorker(other);
      } else {
        RunInline(other);
      }
      continue;
    }
    const int32_t worker_index = RunningWorker(job, state);
    if (worker_index >= 0) {
      WaitForWorkerRun(worker_index, job, state);
    } else if (worker != nullptr) {
      SleepUntilJobStarts(worker, job, state);
    } else {
      // A thread that is not a worker has no sleeper bit, and a job without
      // the wake flag wakes no one: look again every millisecond.
      WaitOnAddress(&job->state, static_cast<uint32_t>(state), kAnyWaitMask,
                    GetPerfTicks() + TicksPerMillisecond());
    }
  }
  return static_cast<uint32_t>(state) >> kJobStateTopShift;
}

// Belongs before the submission of both jobs. Each call adds one list entry and one count, so
// naming the same pair twice is harmless: the finished prerequisite counts down twice.
void JobScheduler::AddDependency(JobCore* prerequisite, JobCore* dependant) {
  JobDependants::Add(prerequisite, dependant);
  dependant->state.fetch_add(1, std::memory_order_acq_rel);
}

void JobScheduler::Submit(JobCore* const* jobs, uint32_t count) {
  LocalArray<JobCore*, 32> ready;
  for (uint32_t i = 0; i < count; ++i) {
    // An idle job (a finished reusable one too) keeps only its prerequisites.
    int32_t state = jobs[i]->state.load(std::memory_order_acquire);
    int32_t armed;
    do {
      // Keeps the low 29 bits and replaces the state above them, so a finished reusable job with
      // two prerequisites goes from 0x80000002 to 0x20000002. The exchange is retried because a
      // prerequisite may finish and count down at the same moment.
      armed =
          kJobStateWaiting | static_cast<int32_t>(static_cast<uint32_t>(state) & kJobStateLowMask);
    } while (!jobs[i]->state.compare_exchange_weak(state, armed, std::memory_order_acq_rel));
    // Either this test or the last countdown in CollectReleased sees exactly kJobStateWaiting,
    // never both, so a job is queued once.
    if (armed == kJobStateWaiting) ready.Push(jobs[i]);
  }
  if (!ready.IsEmpty()) SubmitBatch(ready.Data(), ready.Count());
}

uint32_t JobScheduler::RunMainThreadJobs() {
  uint32_t ran = 0;
  for (;;) {
    JobCore* job = nullptr;
    {
      CriticalSectionGuard guard(main_lock_);
      if (main_head_ == main_tail_) break;
      // Taken under the lock but run outside it, so the job may push main-thread jobs itself;
      // these run in the same call.
      job = main_ring_[main_tail_++ & (main_capacity_ - 1)];
    }
    RunInline(job);
    ++ran;
  }
  return ran;
}

// A signal can be left over from jobs that RunMainThreadJobs has already run, so the ring may be
// empty after a wake.
bool JobScheduler::WaitForMainThreadJobs(uint32_t milliseconds) {
  return main_wake_.WaitFor(milliseconds);
}

// Applies to the calling thread only. The pointer is kept, so the context must live until it is
// replaced; callers can put the returned one back to nest contexts.
const JobInlineContext* JobScheduler::SetInlineContext(const JobInlineContext* context) {
  const JobInlineContext* previous = t_inline_context;
  t_inline_context = context;
  return previous;
}

bool JobScheduler::IsWorkerThread() {
  return t_worker != nullptr;
}

// Returns -1 on a thread that is not a worker.
int32_t JobScheduler::GetCurrentWorkerIndex() {
  return t_worker != nullptr ? static_cast<int32_t>(t_worker->index) : -1;
}

uint32_t JobScheduler::GetWorkerCount() {
  const JobScheduler* scheduler = Get();
  return scheduler != nullptr ? scheduler->worker_count_ : 0;
}

// Returns 0 while no scheduler exists.
uint32_t JobScheduler::GetThreadCapacity() {
  const JobScheduler* scheduler = Get();
  return scheduler != nullptr ? scheduler->thread_capacity_ : 0;
}

}  // namespace tsr
