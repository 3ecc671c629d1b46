#pragma once
// EntityFlagWord: an entity's flags, of which the bits the update pass reads
// and writes (and the dirty mark) live in the entity's transform slot beside
// its transforms. Reads combine both halves; writes send each bit to its half.

#include <cstdint>

#include "entity_runtime/entities/transform_store.h"

namespace tsr {

class EntityFlagWord {
 public:
  // Entity::TRANSFORM_DIRTY: the store's dirty bit.
  static constexpr uint32_t kDirty = 0x20000000;
  static constexpr uint32_t kStoreBits = TransformStore::kPassBits | kDirty;

  EntityFlagWord(TransformStore::Slot slot, uint32_t bits)
      : slot_(slot), pos_(TransformStore::ForEntities().PositionOf(slot)) {
    *this |= bits;
  }
  EntityFlagWord(const EntityFlagWord&) = delete;
  EntityFlagWord& operator=(const EntityFlagWord&) = delete;

  TransformStore::Slot Slot() const { return slot_; }
  // The slot's position in the store, kept current by the store's reorders.
  uint32_t Position() const { return pos_; }
  void MoveTo(uint32_t pos) { pos_ = pos; }
  // The bits kept in the entity itself, read without the store.
  uint32_t Own() const { return own_; }

  operator uint32_t() const {
    const TransformStore& store = TransformStore::ForEntities();
    return own_ | store.BitsAt(pos_) | (store.IsDirtyAt(pos_) ? kDirty : 0);
  }
  EntityFlagWord& operator=(uint32_t bits) {
    *this &= 0;
    return *this |= bits;
  }
  EntityFlagWord& operator|=(uint32_t bits) {
    own_ |= bits & ~kStoreBits;
    if (bits & kStoreBits) {
      TransformStore& store = TransformStore::ForEntities();
      store.BitsAt(pos_) |= bits & TransformStore::kPassBits;
      if (bits & kDirty) store.SetDirtyAt(pos_);
    }
    return *this;
  }
  EntityFlagWord& operator&=(uint32_t mask) {
    own_ &= mask | kStoreBits;
    if ((mask & kStoreBits) != kStoreBits) {
      TransformStore& store = TransformStore::ForEntities();
      store.BitsAt(pos_) &= mask | ~TransformStore::kPassBits;
      if ((mask & kDirty) == 0) store.ClearDirtyAt(pos_);
    }
    return *this;
  }

 private:
  uint32_t own_ = 0;
  TransformStore::Slot slot_;
  uint32_t pos_;
};

}  // namespace tsr
