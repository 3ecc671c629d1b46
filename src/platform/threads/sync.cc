/*
 * Builds the two waitable objects on different primitives: events are a flag guarded by a mutex
 * and condition variable, semaphores wrap a POSIX semaphore. Timed semaphore waits run against a
 * monotonic deadline, so changes to the wall clock don't affect them.
 */
#include "platform/threads/sync.h"

#include <errno.h>
#include <time.h>

#include <chrono>

namespace tsr::platform {
namespace {

// An absolute deadline lets an interrupted wait resume without starting its time again.
// Nanoseconds carry into seconds: 5.9 s plus 250 ms gives 1150000000 ns, stored as 6 s and
// 150000000 ns.
timespec MonotonicDeadline(uint32_t milliseconds) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  constexpr long kNanosPerSecond = 1000000000;
  const long long nanos = now.tv_nsec + static_cast<long long>(milliseconds % 1000) * 1000000;
  timespec deadline{};
  deadline.tv_sec = now.tv_sec + milliseconds / 1000 + nanos / kNanosPerSecond;
  deadline.tv_nsec = static_cast<long>(nanos % kNanosPerSecond);
  return deadline;
}

}  // namespace

void Event::Set() {
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = true;
  if (manual_reset_) {
    changed_.notify_all();
  } else {
    changed_.notify_one();
  }
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = false;
}

bool Event::Wait(uint32_t milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto is_signalled = [this] { return signalled_; };
  if (milliseconds == kWaitForever) {
    changed_.wait(lock, is_signalled);
  } else if (!changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), is_signalled)) {
    return false;
  }
  // The lock is still held from the test, so two waiters cannot both take one signal.
  if (!manual_reset_) signalled_ = false;
  return true;
}

Semaphore::Semaphore(uint32_t initial_count) {
  sem_init(&semaphore_, 0, initial_count > kMaxCount ? kMaxCount : initial_count);
}

Semaphore::~Semaphore() {
  sem_destroy(&semaphore_);
}

bool Semaphore::Release(uint32_t count) {
  std::lock_guard<std::mutex> lock(release_mutex_);
  // Subtracting avoids overflow in the sum. Waiters can only lower the count meanwhile, so the
  // posts below still fit.
  if (count > kMaxCount - Count()) return false;
  for (uint32_t i = 0; i < count; ++i) sem_post(&semaphore_);
  return true;
}

bool Semaphore::Wait(uint32_t milliseconds) {
  if (milliseconds == 0) return sem_trywait(&semaphore_) == 0;
  if (milliseconds == kWaitForever) {
    while (sem_wait(&semaphore_) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }
  const timespec deadline = MonotonicDeadline(milliseconds);
  while (sem_clockwait(&semaphore_, CLOCK_MONOTONIC, &deadline) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

uint32_t Semaphore::Count() {
  int value = 0;
  sem_getvalue(&semaphore_, &value);
  // POSIX allows a negative value here, standing for the number of waiters.
  return value < 0 ? 0 : static_cast<uint32_t>(value);
}

}  // namespace tsr::platform
