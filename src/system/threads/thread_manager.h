#pragma once
// A worker thread with a bounded ring of jobs. Any thread submits a job; the
// worker runs the jobs one at a time in submission order, stores each
// result in the job's ring slot and keeps the finished job there until the
// slot is reused. The asynchronous wrappers let a submitter wait for one
// job and read its result.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "system/core/ref_count.h"
#include "system/memory/small_block_allocator.h"
#include "system/threads/critical_section.h"
#include "system/threads/thread.h"

namespace tsr {

class CThreadJob {
 public:
  CThreadJob() = default;
  CThreadJob(const CThreadJob&) = delete;
  CThreadJob& operator=(const CThreadJob&) = delete;
  virtual ~CThreadJob() = default;

  // The job's work, run on the manager's worker with the manager's argument.
  virtual int32_t Execute(uint32_t argument) = 0;

  // Jobs come from the GlobalAllocator, so a job is at most 640 bytes.
  static void* operator new(size_t size);
  static void operator delete(void* block);
};

// A semaphore that stays in user space while it does not have to block:
// waiting decrements the count and blocks only when it was 0 or below;
// signalling raises the count (never above `max_count`) and wakes one
// blocked waiter when there was one.
class LightweightSemaphore {
 public:
  LightweightSemaphore(int32_t initial_count, int32_t max_count);
  LightweightSemaphore(const LightweightSemaphore&) = delete;
  LightweightSemaphore& operator=(const LightweightSemaphore&) = delete;

  void Wait();
  // False when the time ran out; the count is then as if the wait never began.
  bool WaitFor(uint32_t milliseconds);
  void Signal();

 private:
  std::atomic<int32_t> count_;
  const int32_t max_count_;
  ThreadSemaphore semaphore_;
};

// One ring slot.
struct QueueItem {
  enum State : uint32_t { kFree = 0, kQueued = 1, kRunning = 2, kDone = 3 };

  std::atomic<uint32_t> state{kFree};
  CThreadJob* job = nullptr;  // owned by the slot
  int32_t result = 0;         // what the job's Execute returned
};

class CThreadManager;

// The outcome of a submission: the position at which the job was placed,
// counting every accepted job from 0, or kRejected. Its slot is the ticket
// modulo the capacity. 64 bits wide, so no real ticket ever equals kRejected.
struct JobTicket {
  static constexpr int64_t kRejected = -1;

  int64_t ticket = kRejected;
  CThreadManager* manager = nullptr;

  bool Accepted() const { return ticket != kRejected; }
};

class CThreadManager : public CThread {
 public:
  static constexpr uint32_t kFullWaitMs = 100;

  // A ring of `capacity` slots (rounded up to a power of two, at least 4); at
  // most capacity - 2 jobs are unfinished at a time. The worker thread is
  // started by the owner with CThread::Start.
  CThreadManager(uint32_t job_argument, uint32_t capacity);
  // Waits until every accepted job has finished, stops and joins the worker,
  // then deletes the jobs still kept in the ring. A manager whose worker was
  // never started runs none of its queued jobs: they are only deleted.
  ~CThreadManager() override;

  // Queues `job`; the manager owns it in every case. When the ring stays
  // full through two waits of up to kFullWaitMs, the job is deleted and the
  // ticket is kRejected.
  JobTicket Submit(CThreadJob* job);
  // Returns when every accepted job has finished.
  void WaitIdle();

  // The worker loop.
  void Run() override;

  uint32_t capacity() const { return capacity_; }
  // The slot of an accepted ticket. Its result and job may be read once the
  // job has finished (after WaitIdle, for one).
  const QueueItem& ItemForTicket(int64_t ticket) const {
    return items_[static_cast<uint64_t>(ticket) & mask_];
  }

 private:
  uint64_t UnfinishedJobs() const;
  void StoreJob(uint64_t position, CThreadJob* job);
  void RunJob(uint64_t position);

  const uint32_t capacity_;
  const uint32_t mask_;
  const uint32_t job_argument_;
  std::unique_ptr<QueueItem[]> items_;
  // Jobs finished and jobs accepted since construction. 64 bits: they never
  // wrap, so every ticket is distinct and never kRejected.
  std::atomic<uint64_t> read_index_{0};
  std::atomic<uint64_t> write_index_{0};
  LightweightSemaphore work_signal_;
  LightweightSemaphore free_slot_signal_;
  std::atomic<uint32_t> stop_{0};
  CriticalSection lock_;
};

// A job's result with the event that publishes it. The submitter and the
// job each hold a reference; the state goes when both have released it.
class SharedStateBase {
 public:
  SharedStateBase() { event_.CreateEx(true, false); }

  // Set once the job has run; manual reset, so every waiter sees it.
  const ThreadEvent& event() const { return event_; }
  void MarkDone() { event_.Set(); }
  bool IsDone() const { return IsHandleSignalled(event_); }
  bool Wait() const { return WaitForHandle(event_); }

 private:
  ThreadEvent event_;
};

template <class T>
class SharedState final : public SharedStateBase, public RefCountObject {
 public:
  T result{};
};

template <>
class SharedState<void> final : public SharedStateBase, public RefCountObject {};

namespace Async {

// A job that runs `work` (a plain function or a function object, taking no
// arguments), stores its result in the shared state when the state has one,
// sets the state's event and returns 0.
template <class T, class Work>
class ThreadManagerJob final : public CThreadJob {
 public:
  ThreadManagerJob(RefPtr<SharedState<T>> state, Work work)
      : state_(std::move(state)), work_(std::move(work)) {
    static_assert(sizeof(ThreadManagerJob) <= ISmallBlockAllocator::kMaxBlockSize,
                  "the work's captured data does not fit a job block");
  }

  int32_t Execute(uint32_t argument) override {
    if constexpr (std::is_void_v<T>) {
      work_();
    } else {
      state_->result = work_();
    }
    state_->MarkDone();
    return 0;
  }

 private:
  RefPtr<SharedState<T>> state_;
  Work work_;
};

template <class T, class Work>
ThreadManagerJob(RefPtr<SharedState<T>>, Work) -> ThreadManagerJob<T, Work>;

}  // namespace Async
}  // namespace tsr
