#pragma once
// The engine's critical section: a lock that the thread holding it may take
// again (the out-of-memory handler re-enters the flush list's lock, for one).
// Always taken through a CriticalSectionGuard.

#include <mutex>

namespace tsr {

class CriticalSection {
 public:
  CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Enter() { mutex_.lock(); }
  bool TryEnter() { return mutex_.try_lock(); }
  void Leave() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

// Enters the critical section for its scope. Leave() lets it go earlier; the
// destructor then has nothing left to do.
class CriticalSectionGuard {
 public:
  explicit CriticalSectionGuard(CriticalSection& section) : section_(&section) {
    section_->Enter();
  }
  CriticalSectionGuard(const CriticalSectionGuard&) = delete;
  CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;
  ~CriticalSectionGuard() { Leave(); }

  void Leave() {
    if (section_ == nullptr) return;
    section_->Leave();
    section_ = nullptr;
  }

 private:
  CriticalSection* section_;
};

}  // namespace tsr
