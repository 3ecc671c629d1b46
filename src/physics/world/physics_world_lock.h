#pragma once
// PhysicsWorldLock: membership changes of a physics world (adding and removing bodies, bounds,
// lists) take Lock; traces take a query hold (BeginQuery / EndQuery) and run side by side.
// Lock waits until every hold of another thread has ended; a thread's own holds do not block
// it. While a thread waits in Lock no new hold can start.
//
//   { PhysicsWorldLock::Scoped guard(lock); world->addCollisionObject(...); }
//   { PhysicsWorldLock::QueryHold hold(lock); RayTestSingle(...); }

#include <atomic>
#include <cstdint>
#include <mutex>

namespace tsr {

class PhysicsWorldLock {
 public:
  PhysicsWorldLock() = default;
  PhysicsWorldLock(const PhysicsWorldLock&) = delete;
  PhysicsWorldLock& operator=(const PhysicsWorldLock&) = delete;

  // Re-entrant on its owner thread.
  void Lock();
  void Unlock();
  void BeginQuery();
  void EndQuery();

  // Holds of every thread; for tests and diagnostics.
  uint32_t GetQueryCount() const { return query_count_.load(std::memory_order_acquire); }

  class Scoped {
   public:
    explicit Scoped(PhysicsWorldLock& lock) : lock_(lock) { lock_.Lock(); }
    ~Scoped() { lock_.Unlock(); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

   private:
    PhysicsWorldLock& lock_;
  };

  class QueryHold {
   public:
    explicit QueryHold(PhysicsWorldLock* lock) : lock_(lock) {
      if (lock_ != nullptr) lock_->BeginQuery();
    }
    ~QueryHold() {
      if (lock_ != nullptr) lock_->EndQuery();
    }
    QueryHold(const QueryHold&) = delete;
    QueryHold& operator=(const QueryHold&) = delete;

   private:
    PhysicsWorldLock* lock_;
  };

 private:
  // The calling thread's holds on this lock.
  uint32_t& OwnHolds();

  std::recursive_mutex section_;
  std::atomic<uint32_t> query_count_{0};
};

}  // namespace tsr
