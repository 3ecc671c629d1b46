#pragma once
// LocalArray: a GenericArray with inline room for K items. Fields in order: the inline items,
// the inline-in-use flag, then items, capacity, count. A reservation of at most K items takes
// the inline room while it is free (the capacity becomes K); larger ones go to the engine
// heap, and the items move out of the room, which is then free again.

#include <cstdint>

#include "system/containers/generic_array.h"

namespace tsr {

template <typename T, uint32_t K>
class LocalArrayStorage : public AllocationPolicy {
 public:
  LocalArrayStorage() = default;
  // A copy gets its own, empty room: the room is never shared or handed over.
  LocalArrayStorage(const LocalArrayStorage&) {}
  LocalArrayStorage& operator=(const LocalArrayStorage&) { return *this; }

  T* TakeInlineRoom(uint32_t* capacity) {
    if (*capacity > K || inline_in_use_) return nullptr;
    inline_in_use_ = true;
    *capacity = K;
    return Room();
  }
  bool ReleaseInlineRoom(T* items) {
    if (!IsInlineRoom(items)) return false;
    inline_in_use_ = false;
    return true;
  }
  bool IsInlineRoom(const T* items) const { return items == Room(); }
  bool InlineInUse() const { return inline_in_use_; }

 private:
  T* Room() { return reinterpret_cast<T*>(room_); }
  const T* Room() const { return reinterpret_cast<const T*>(room_); }

  alignas(T) unsigned char room_[K * sizeof(T)];
  bool inline_in_use_ = false;
};

template <typename T, uint32_t K>
class LocalArray : public GenericArray<T, LocalArrayStorage<T, K>> {
 public:
  using GenericArray<T, LocalArrayStorage<T, K>>::GenericArray;

  bool IsInline() const { return this->policy().InlineInUse(); }
};

}  // namespace tsr
