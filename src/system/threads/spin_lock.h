#pragma once
// A spin lock on one 32-bit word. The word counts readers below 0xFFFFFF; a
// writer announces itself by adding 0xFFFFFF, waits until every reader is
// gone (the word is exactly 0xFFFFFF) and then holds it as 0x1000000.
// Release stores 0. The small-block allocator only takes it as a writer.

#include <atomic>
#include <cstdint>
#include <thread>

namespace tsr {

class SpinLock {
 public:
  static constexpr int32_t kWriterAnnounced = 0xFFFFFF;
  static constexpr int32_t kWriterHolds = 0x1000000;

  constexpr SpinLock() = default;
  SpinLock(const SpinLock&) = delete;
  SpinLock& operator=(const SpinLock&) = delete;

  void Lock() {
    // A free word has no readers to wait for, so announcing and holding
    // collapse into one step.
    int32_t expected = 0;
    if (word_.compare_exchange_weak(expected, kWriterHolds, std::memory_order_acquire,
                                    std::memory_order_relaxed)) {
      return;
    }
    LockContended();
  }

  void Unlock() { word_.store(0, std::memory_order_release); }

  int32_t word() const { return word_.load(std::memory_order_relaxed); }

 private:
  static void Pause(uint32_t& spins) {
    if (++spins < 64) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    } else {
      // The holder may have been preempted: let it run.
      spins = 0;
      std::this_thread::yield();
    }
  }

  [[gnu::noinline]] void LockContended() {
    uint32_t spins = 0;
    for (;;) {
      int32_t current = word_.load(std::memory_order_relaxed);
      if (current >= kWriterAnnounced) {
        Pause(spins);
        continue;
      }
      if (word_.compare_exchange_weak(current, current + kWriterAnnounced,
                                      std::memory_order_acquire, std::memory_order_relaxed)) {
        break;
      }
    }
    for (;;) {
      // Read before writing: a failed exchange would still take the line.
      int32_t announced = kWriterAnnounced;
      if (word_.load(std::memory_order_relaxed) == kWriterAnnounced &&
          word_.compare_exchange_weak(announced, kWriterHolds, std::memory_order_acquire,
                                      std::memory_order_relaxed)) {
        return;
      }
      Pause(spins);
    }
  }

  std::atomic<int32_t> word_{0};
};

// Holds a spin lock for its scope.
class SpinLockGuard {
 public:
  explicit SpinLockGuard(SpinLock& lock) : lock_(lock) { lock_.Lock(); }
  SpinLockGuard(const SpinLockGuard&) = delete;
  SpinLockGuard& operator=(const SpinLockGuard&) = delete;
  ~SpinLockGuard() { lock_.Unlock(); }

 private:
  SpinLock& lock_;
};

}  // namespace tsr
