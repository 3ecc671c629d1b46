#include "script/instances/weak_ptr.h"

#include "system/memory/small_block_allocator.h"
#include "system/threads/critical_section.h"

namespace tsr {
namespace {

// Serialises the making of trackers: two threads asking for an object's first weak reference
// must end up sharing one tracker.
CriticalSection& WeakTrackerLock() {
  static CriticalSection section;
  return section;
}

}  // namespace

static_assert(sizeof(WeakPtrTracker) <= ISmallBlockAllocator::kMaxBlockSize);

void* WeakPtrTracker::operator new(size_t bytes) {
  return GlobalAllocator->Alloc(static_cast<uint32_t>(bytes));
}

void WeakPtrTracker::operator delete(void* memory) {
  GlobalAllocator->Free(memory);
}

WeakPtrBase::~WeakPtrBase() {
  if (WeakPtrTracker* tracker = weakTracker.Get()) tracker->target = nullptr;
  weakTracker.Release();
}

WeakPtrTracker* WeakPtrBase::GetWeakRef() {
  if (WeakPtrTracker* tracker = weakTracker.Get()) return tracker;
  CriticalSectionGuard guard(WeakTrackerLock());
  if (!weakTracker) weakTracker = RefPtr<WeakPtrTracker>(new WeakPtrTracker(this));
  return weakTracker.Get();
}

}  // namespace tsr
