#include "system/memory/flushable_object.h"

#include "system/memory/memory.h"
#include "system/threads/critical_section.h"

namespace tsr {
namespace {

FlushableObject* g_head = nullptr;

// Made by the first registration, so it outlives every registered object
// that was constructed after it.
CriticalSection& ListLock() {
  static CriticalSection lock;
  return lock;
}

}  // namespace

void FlushableObject::Register(FlushableObject* object) {
  CriticalSectionGuard guard(ListLock());
  object->next_ = g_head;
  object->previous_ = nullptr;
  if (g_head != nullptr) g_head->previous_ = object;
  g_head = object;
}

void FlushableObject::Unregister(FlushableObject* object) {
  CriticalSectionGuard guard(ListLock());
  if (object->next_ != nullptr) object->next_->previous_ = object->previous_;
  if (object->previous_ != nullptr) {
    object->previous_->next_ = object->next_;
  } else if (g_head == object) {
    g_head = object->next_;
  }
  object->next_ = nullptr;
  object->previous_ = nullptr;
}

void FlushableObject::FlushAll(uint32_t level) {
  CriticalSectionGuard guard(ListLock());
  FlushableObject* object = g_head;
  while (object != nullptr) {
    // Read first: a Flush may unregister its own object.
    FlushableObject* next = object->next_;
    object->Flush(level);
    object = next;
  }
}

void* FlushableObject::operator new(size_t size) {
  return MemAlloc(size);
}

void FlushableObject::operator delete(void* block) {
  MemFree(block);
}

}  // namespace tsr
