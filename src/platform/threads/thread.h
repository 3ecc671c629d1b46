#pragma once
// Native threads: creation with a chosen stack size, join or detach, the
// kernel's thread id, names and priorities of the calling thread.

#include <pthread.h>

#include <cstddef>
#include <cstdint>

namespace tsr::platform {

using ThreadEntry = void (*)(void* argument);

// The five priorities engine threads ask for, as steps around normal.
enum class ThreadPriority : int32_t {
  kLowest = -2,
  kBelowNormal = -1,
  kNormal = 0,
  kAboveNormal = 1,
  kHighest = 2,
};

// Linux keeps 15 bytes of a thread name (16 with the terminator).
inline constexpr size_t kMaxThreadNameBytes = 15;

// One native thread. Destroying or detaching it lets the thread run on by
// itself; Join waits for it.
class NativeThread {
 public:
  NativeThread() = default;
  NativeThread(const NativeThread&) = delete;
  NativeThread& operator=(const NativeThread&) = delete;
  ~NativeThread() { Detach(); }

  // Starts entry(argument) on a new thread. A stack size of 0 takes the
  // system's default; any other size is raised to the system's minimum and
  // rounded up to whole pages. A thread already held is detached first.
  // False when the thread could not be created.
  bool Start(uint32_t stack_size, ThreadEntry entry, void* argument);

  bool IsValid() const { return valid_; }
  // The new thread's kernel id, known as soon as Start returns; 0 when none.
  uint32_t id() const { return id_; }

  // Waits for the thread to end and lets it go. Nothing when none is held.
  void Join();
  // Lets the thread go without waiting. Nothing when none is held.
  void Detach();

 private:
  pthread_t thread_{};
  bool valid_ = false;
  uint32_t id_ = 0;
};

// The calling thread's kernel id; never 0.
uint32_t CurrentThreadId();

// Names the calling thread with the first kMaxThreadNameBytes bytes of
// `name` (null names it with the empty text).
void SetCurrentThreadName(const char* name);
// The calling thread's name as the system keeps it; false when it cannot be read.
bool GetCurrentThreadName(char* buffer, size_t size);

// Records the calling thread's priority and applies it to its nice value,
// relative to the nice value the thread had at its first call, where the
// system permits (raising needs privilege; a refusal is not an error).
void SetCurrentThreadPriority(ThreadPriority priority);
// The priority last set on the calling thread; kNormal before any.
ThreadPriority GetCurrentThreadPriority();

// The size of the calling thread's stack in bytes; 0 when it cannot be read.
size_t CurrentThreadStackSize();

}  // namespace tsr::platform
