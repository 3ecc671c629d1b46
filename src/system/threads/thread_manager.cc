#include "system/threads/thread_manager.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace tsr {
namespace {

constexpr uint32_t kMinCapacity = 4;  // room for at least two unfinished jobs

uint32_t RingCapacity(uint32_t requested) {
  return std::bit_ceil(std::max(requested, kMinCapacity));
}

}  // namespace

void* CThreadJob::operator new(size_t size) {
  return GlobalAllocator->Alloc(static_cast<uint32_t>(size));
}

void CThreadJob::operator delete(void* block) {
  GlobalAllocator->Free(block);
}

LightweightSemaphore::LightweightSemaphore(int32_t initial_count, int32_t max_count)
    : count_(initial_count), max_count_(max_count) {
  semaphore_.Create(0);
}

void LightweightSemaphore::Wait() {
  if (count_.fetch_sub(1, std::memory_order_acq_rel) > 0) return;
  WaitForHandle(semaphore_);
}

bool LightweightSemaphore::WaitFor(uint32_t milliseconds) {
  if (count_.fetch_sub(1, std::memory_order_acq_rel) > 0) return true;
  if (WaitForHandleTimeout(semaphore_, milliseconds)) return true;
  // Timed out. Give the decrement back, unless a signal has already counted
  // this waiter in: then its release is on its way and is ours to take, or a
  // later waiter would pass without a signal.
  int32_t count = count_.load(std::memory_order_acquire);
  for (;;) {
    if (count < 0) {
      if (count_.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) return false;
    } else {
      if (IsHandleSignalled(semaphore_)) return true;
      count = count_.load(std::memory_order_acquire);
    }
  }
}

void LightweightSemaphore::Signal() {
  int32_t count = count_.load(std::memory_order_relaxed);
  int32_t raised;
  do {
    raised = count < max_count_ ? count + 1 : max_count_;
  } while (!count_.compare_exchange_weak(count, raised, std::memory_order_acq_rel,
                                         std::memory_order_relaxed));
  if (count < 0) semaphore_.Release(1);
}

CThreadManager::CThreadManager(uint32_t job_argument, uint32_t capacity)
    : capacity_(RingCapacity(capacity)),
      mask_(capacity_ - 1),
      job_argument_(job_argument),
      items_(new QueueItem[capacity_]),
      work_signal_(0, std::numeric_limits<int32_t>::max()),
      free_slot_signal_(1, 1) {}

CThreadManager::~CThreadManager() {
  // Without a worker nothing would ever finish the queued jobs.
  if (id() != 0) {
    WaitIdle();
    {
      CriticalSectionGuard guard(lock_);
      stop_.exchange(1, std::memory_order_acq_rel);
      work_signal_.Signal();
    }
    Join();
  }
  for (uint32_t i = 0; i < capacity_; ++i) delete items_[i].job;
}

uint64_t CThreadManager::UnfinishedJobs() const {
  // Read first: the write index is never behind a read index already seen.
  const uint64_t finished = read_index_.load(std::memory_order_acquire);
  return write_index_.load(std::memory_order_acquire) - finished;
}

JobTicket CThreadManager::Submit(CThreadJob* job) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (;;) {
      const uint64_t finished = read_index_.load(std::memory_order_acquire);
      uint64_t position = write_index_.load(std::memory_order_acquire);
      if (position - finished >= capacity_ - 2) break;
      // The capacity test and the claim are one step: the claim fails when
      // another submitter took this position after the test.
      if (write_index_.compare_exchange_strong(position, position + 1, std::memory_order_acq_rel)) {
        StoreJob(position, job);
        work_signal_.Signal();
        return {static_cast<int64_t>(position), this};
      }
    }
    free_slot_signal_.WaitFor(kFullWaitMs);
  }
  delete job;
  return {JobTicket::kRejected, this};
}

void CThreadManager::StoreJob(uint64_t position, CThreadJob* job) {
  // The slot's last job is at least two places behind the oldest unfinished
  // one, so the worker is done with it.
  QueueItem& item = items_[position & mask_];
  delete item.job;
  item.job = job;
  item.result = 0;
  item.state.store(QueueItem::kQueued, std::memory_order_release);
  item.state.notify_one();
}

void CThreadManager::WaitIdle() {
  // The free-slot signal keeps at most one wake-up, which another waiter may
  // take; waiting in bounded rounds makes sure the last one is never missed.
  while (UnfinishedJobs() != 0) free_slot_signal_.WaitFor(kFullWaitMs);
}

void CThreadManager::Run() {
  for (;;) {
    work_signal_.Wait();
    if (stop_.load(std::memory_order_acquire) != 0) return;
    RunJob(read_index_.load(std::memory_order_relaxed));
  }
}

void CThreadManager::RunJob(uint64_t position) {
  QueueItem& item = items_[position & mask_];
  // Another submitter's signal may arrive while this slot's job is still
  // being stored: wait until it is published.
  uint32_t state = item.state.load(std::memory_order_acquire);
  while (state != QueueItem::kQueued) {
    item.state.wait(state, std::memory_order_acquire);
    state = item.state.load(std::memory_order_acquire);
  }
  item.state.store(QueueItem::kRunning, std::memory_order_relaxed);
  item.result = item.job->Execute(job_argument_);
  {
    CriticalSectionGuard guard(lock_);
    item.state.store(QueueItem::kDone, std::memory_order_release);
    read_index_.fetch_add(1, std::memory_order_release);
  }
  free_slot_signal_.Signal();
}

}  // namespace tsr
