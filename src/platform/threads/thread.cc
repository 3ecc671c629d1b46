/*
 * Starts, joins and detaches native threads, and lets a thread set or query its own name, priority
 * and stack size. Start passes a block on its own stack to the trampoline and waits until the new
 * thread has published its kernel id there, so the id is known when Start returns. Priority is
 * kept per thread and applied as a nice value relative to the one the thread first had.
 */
#include "platform/threads/thread.h"

#include <errno.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace tsr::platform {
namespace {

// What the creator hands the new thread. It lives on the creator's stack
// until the new thread has copied the entry and published its id.
struct StartBlock {
  ThreadEntry entry = nullptr;
  void* argument = nullptr;
  std::mutex mutex;
  std::condition_variable published;
  // Zero means not yet published; a running thread's kernel id is never 0.
  uint32_t id = 0;
};

void* ThreadTrampoline(void* raw_block) {
  auto* block = static_cast<StartBlock*>(raw_block);
  const ThreadEntry entry = block->entry;
  void* const argument = block->argument;
  {
    // The creator needs this lock to see the id, so it cannot return and destroy the block before
    // the notification is done.
    std::lock_guard<std::mutex> lock(block->mutex);
    block->id = CurrentThreadId();
    block->published.notify_one();
  }
  // `block` may be gone from here on.
  entry(argument);
  return nullptr;
}

size_t UsableStackSize(uint32_t requested) {
  long minimum = sysconf(_SC_THREAD_STACK_MIN);
  if (minimum <= 0) minimum = PTHREAD_STACK_MIN;
  long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) page = 4096;
  size_t size = requested < static_cast<size_t>(minimum) ? static_cast<size_t>(minimum) : requested;
  const size_t page_size = static_cast<size_t>(page);
  // Rounds up to whole pages: with 4096-byte pages, 20000 becomes 5 pages, or 20480 bytes.
  return (size + page_size - 1) / page_size * page_size;
}

// Nice steps per priority step; lower nice values run first.
constexpr int kNicePerPriorityStep = 2;

thread_local ThreadPriority t_priority = ThreadPriority::kNormal;
thread_local bool t_base_nice_known = false;
thread_local int t_base_nice = 0;

}  // namespace

bool NativeThread::Start(uint32_t stack_size, ThreadEntry entry, void* argument) {
  // Lets go of a thread held from an earlier Start, which keeps running; this happens even if the
  // new start fails.
  Detach();

  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  if (stack_size != 0 && pthread_attr_setstacksize(&attributes, UsableStackSize(stack_size)) != 0) {
    pthread_attr_destroy(&attributes);
    return false;
  }

  StartBlock block;
  block.entry = entry;
  block.argument = argument;
  pthread_t thread;
  const int result = pthread_create(&thread, &attributes, &ThreadTrampoline, &block);
  pthread_attr_destroy(&attributes);
  if (result != 0) return false;

  std::unique_lock<std::mutex> lock(block.mutex);
  // Leaving earlier would end the block's lifetime while the new thread still reads it. The
  // predicate also covers an id published before this wait began.
  block.published.wait(lock, [&block] { return block.id != 0; });
  thread_ = thread;
  id_ = block.id;
  valid_ = true;
  return true;
}

void NativeThread::Join() {
  if (!valid_) return;
  pthread_join(thread_, nullptr);
  // Clearing the handle makes a later Join or Detach do nothing, since a pthread may be joined or
  // detached only once.
  valid_ = false;
  id_ = 0;
}

void NativeThread::Detach() {
  if (!valid_) return;
  pthread_detach(thread_);
  valid_ = false;
  id_ = 0;
}

uint32_t CurrentThreadId() {
  return static_cast<uint32_t>(syscall(SYS_gettid));
}

void SetCurrentThreadName(const char* name) {
  // The extra zeroed byte keeps the name terminated when strncpy fills the rest; a null name
  // becomes an empty one.
  char truncated[kMaxThreadNameBytes + 1] = {};
  if (name != nullptr) strncpy(truncated, name, kMaxThreadNameBytes);
  pthread_setname_np(pthread_self(), truncated);
}

bool GetCurrentThreadName(char* buffer, size_t size) {
  return pthread_getname_np(pthread_self(), buffer, size) == 0;
}

void SetCurrentThreadPriority(ThreadPriority priority) {
  // Recorded before the system calls, so GetCurrentThreadPriority reports the requested priority
  // even if the kernel refuses it.
  t_priority = priority;
  const id_t thread_id = CurrentThreadId();
  if (!t_base_nice_known) {
    // -1 is also a valid nice value, so only errno tells it from a failure.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, thread_id);
    if (nice == -1 && errno != 0) return;
    t_base_nice = nice;
    t_base_nice_known = true;
  }
  // Counting from the saved base keeps repeated calls from adding up: with base 0, a priority
  // value of 1 gives nice -2 each time.
  const int wanted = t_base_nice - static_cast<int>(priority) * kNicePerPriorityStep;
  // Raising the priority needs privilege; without it the thread stays where it is.
  setpriority(PRIO_PROCESS, thread_id, wanted);
}

ThreadPriority GetCurrentThreadPriority() {
  return t_priority;
}

size_t CurrentThreadStackSize() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  size_t size = 0;
  if (pthread_attr_getstacksize(&attributes, &size) != 0) size = 0;
  pthread_attr_destroy(&attributes);
  return size;
}

}  // namespace tsr::platform
