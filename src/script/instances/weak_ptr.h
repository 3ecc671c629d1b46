#pragma once
// Weak references to managed objects. The object's WeakPtrBase part is counted (strong holders)
// and owns a reference on a WeakPtrTracker, made on first need; weak holders count on the
// tracker. When the object goes, the tracker's target becomes null, so a weak reference reads
// null instead of dangling, and the tracker lives until its last weak holder lets go.

#include <cstddef>

#include "system/core/ref_count.h"

namespace tsr {

class WeakPtrBase;

class WeakPtrTracker final : public RefCountObject {
 public:
  explicit WeakPtrTracker(WeakPtrBase* tracked) : target(tracked) {}

  // Trackers are small and made for every weakly referenced object: the small-block allocator's
  // per-thread caches serve them.
  static void* operator new(size_t bytes);
  static void operator delete(void* memory);

  // The tracked object's weak part, or null once it has been deleted.
  WeakPtrBase* target;
};

class WeakPtrBase : public RefCountObject {
 public:
  WeakPtrBase() = default;
  // Clears the tracker's target and drops the object's count on it.
  ~WeakPtrBase() override;

  // The object's tracker, made under one process-wide lock when it has none yet.
  WeakPtrTracker* GetWeakRef();
  WeakPtrTracker* GetTracker() const { return weakTracker.Get(); }

  RefPtr<WeakPtrTracker> weakTracker;
};

}  // namespace tsr
