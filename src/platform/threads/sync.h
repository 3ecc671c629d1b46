#pragma once
// Waitable synchronisation objects: events (manual or automatic reset) and
// counting semaphores, each waited on with or without a time limit.

#include <semaphore.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tsr::platform {

// A wait time that never runs out.
inline constexpr uint32_t kWaitForever = 0xFFFFFFFF;

class Waitable {
 public:
  Waitable() = default;
  Waitable(const Waitable&) = delete;
  Waitable& operator=(const Waitable&) = delete;
  virtual ~Waitable() = default;

  // True when the object was signalled within `milliseconds` (kWaitForever:
  // no limit; 0: only a look). A successful wait consumes what the object
  // hands out: an automatic-reset event's signal, one semaphore count.
  virtual bool Wait(uint32_t milliseconds) = 0;
};

class Event final : public Waitable {
 public:
  Event(bool manual_reset, bool initially_signalled)
      : manual_reset_(manual_reset), signalled_(initially_signalled) {}

  // A manual-reset event wakes every waiter and stays signalled until Reset;
  // an automatic-reset one lets exactly one waiter through and resets itself.
  void Set();
  void Reset();
  bool Wait(uint32_t milliseconds) override;

 private:
  const bool manual_reset_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool signalled_;
};

class Semaphore final : public Waitable {
 public:
  static constexpr uint32_t kMaxCount = 0x7FFFFFFF;

  // Counts above kMaxCount are cut to it.
  explicit Semaphore(uint32_t initial_count);
  ~Semaphore() override;

  // Raises the count by `count`; false when that would pass kMaxCount, which
  // leaves the count unchanged.
  bool Release(uint32_t count);
  bool Wait(uint32_t milliseconds) override;
  // The current count, for inspection only: it may change at once.
  uint32_t Count();

 private:
  std::mutex release_mutex_;  // keeps the maximum test and the posts one step
  sem_t semaphore_;
};

}  // namespace tsr::platform
