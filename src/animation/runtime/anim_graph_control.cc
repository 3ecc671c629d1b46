#include "animation/runtime/anim_graph_control.h"

#include <cstring>

#include "system/memory/memory.h"

namespace tsr {

AnimGraphControl::AnimGraphControl() {
  for (int16_t& head : free_head_) head = -1;
}

AnimGraphControl::~AnimGraphControl() {
  MemFree(slots_);
  for (uint8_t* page : pages_) MemFree(page);
}

bool AnimGraphControl::Carve(uint32_t bytes, uint16_t* locator) {
  for (; page_ < kPageCount; ++page_) {
    if (page_used_[page_] + bytes > kPageSize) continue;
    if (pages_[page_] == nullptr) {
      pages_[page_] = static_cast<uint8_t*>(MemAlloc(kPageSize));
      std::memset(pages_[page_], 0, kPageSize);
    }
    *locator = static_cast<uint16_t>((page_used_[page_] << 3) | page_);
    page_used_[page_] += bytes;
    return true;
  }
  return false;
}

int16_t AnimGraphControl::NewSlot(uint8_t size_words) {
  if (slot_count_ >= kMaxSlots) return -1;
  uint16_t locator;
  if (!Carve(uint32_t{size_words} * 4, &locator)) return -1;
  if (slot_count_ == slot_capacity_) {
    slot_capacity_ = slot_capacity_ ? slot_capacity_ * 2 : 64;
    if (slot_capacity_ > kMaxSlots) slot_capacity_ = kMaxSlots;
    slots_ = static_cast<SlotRecord*>(MemRealloc(slots_, slot_capacity_ * sizeof(SlotRecord)));
  }
  slots_[slot_count_] = SlotRecord{locator, size_words, 0, -1};
  return static_cast<int16_t>(slot_count_++);
}

int16_t AnimGraphControl::AllocateState(uint32_t size) {
  if (size == 0 || size > kMaxSlotSize) return -1;
  const auto size_words = static_cast<uint8_t>((size + 3) / 4);
  int16_t handle = free_head_[size_words];
  if (handle >= 0) {
    free_head_[size_words] = slots_[handle].next_free;
    slots_[handle].next_free = -1;
  } else {
    handle = NewSlot(size_words);
    if (handle < 0) return -1;
  }
  slots_[handle].flags = kUsedFlag;
  return handle;
}

void* AnimGraphControl::LocateState(int16_t handle) {
  if (handle < 0 || static_cast<uint32_t>(handle) >= slot_count_) return nullptr;
  SlotRecord& slot = slots_[handle];
  if (slot.flags & kFreeFlag) return nullptr;
  slot.flags |= kUsedFlag;
  return pages_[slot.locator & 7] + (slot.locator >> 3);
}

void AnimGraphControl::DropState(int16_t handle) {
  if (handle < 0 || static_cast<uint32_t>(handle) >= slot_count_) return;
  slots_[handle].flags &= static_cast<uint8_t>(~kUsedFlag);
}

bool AnimGraphControl::IsSlotUsed(int16_t handle) const {
  return handle >= 0 && static_cast<uint32_t>(handle) < slot_count_ &&
         (slots_[handle].flags & kUsedFlag) != 0;
}

void AnimGraphControl::ReclaimUnusedStates() {
  for (uint32_t i = 0; i < slot_count_; ++i) {
    SlotRecord& slot = slots_[i];
    if (slot.flags & kFreeFlag) continue;
    if (slot.flags & kUsedFlag) {
      slot.flags &= static_cast<uint8_t>(~kUsedFlag);
      continue;
    }
    slot.flags = kFreeFlag;
    slot.next_free = free_head_[slot.size_words];
    free_head_[slot.size_words] = static_cast<int16_t>(i);
  }
}

}  // namespace tsr
