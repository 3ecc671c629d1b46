#include "animation/runtime/anim_graph_control.h"

#include <cstring>

#include "system/memory/memory.h"

namespace tsr {

namespace {

// A larger copy of a block that may be one of the storage's own: those are copied out, never
// freed; null when the heap gives nothing.
void* GrowBlock(void* block, const void* inline_block, uint64_t used, uint64_t size) {
  if (block != inline_block) return MemRealloc(block, size);
  void* grown = MemAlloc(size);
  if (grown != nullptr) std::memcpy(grown, block, used);
  return grown;
}

}  // namespace

AnimGraphControl::AnimGraphControl() : slots_(inline_slots_), slot_capacity_(kFirstSlotRecords) {
  for (int16_t& head : free_head_) head = -1;
  pages_[0] = inline_page_;
  page_capacity_[0] = kFirstPageBytes;
}

AnimGraphControl::~AnimGraphControl() {
  if (slots_ != inline_slots_) MemFree(slots_);
  for (uint8_t* page : pages_) {
    if (page != inline_page_) MemFree(page);
  }
}

// Growing moves the page: slot addresses are good only until the next allocation, and every
// user looks its slot up again after one.
bool AnimGraphControl::GrowPage(uint32_t page, uint32_t needed) {
  uint32_t capacity = page_capacity_[page] ? page_capacity_[page] : kFirstPageBytes;
  while (capacity < needed) capacity *= 2;
  if (capacity > kPageSize) capacity = kPageSize;
  auto* grown =
      static_cast<uint8_t*>(GrowBlock(pages_[page], inline_page_, page_capacity_[page], capacity));
  if (grown == nullptr) return false;
  std::memset(grown + page_capacity_[page], 0, capacity - page_capacity_[page]);
  pages_[page] = grown;
  page_capacity_[page] = capacity;
  ++layout_generation_;
  return true;
}

bool AnimGraphControl::Carve(uint32_t bytes, uint16_t* locator) {
  for (; page_ < kPageCount; ++page_) {
    const uint32_t needed = page_used_[page_] + bytes;
    if (needed > kPageSize) continue;
    if (needed > page_capacity_[page_] && !GrowPage(page_, needed)) return false;
    *locator = static_cast<uint16_t>((page_used_[page_] << 3) | page_);
    page_used_[page_] += bytes;
    return true;
  }
  return false;
}

int16_t AnimGraphControl::NewSlot(uint8_t size_words) {
  if (slot_count_ >= kMaxSlots) return -1;
  if (slot_count_ == slot_capacity_) {
    const uint32_t capacity = slot_capacity_ * 2 > kMaxSlots ? kMaxSlots : slot_capacity_ * 2;
    auto* grown = static_cast<SlotRecord*>(GrowBlock(
        slots_, inline_slots_, slot_count_ * sizeof(SlotRecord), capacity * sizeof(SlotRecord)));
    if (grown == nullptr) return -1;
    slots_ = grown;
    slot_capacity_ = capacity;
  }
  uint16_t locator;
  if (!Carve(uint32_t{size_words} * 4, &locator)) return -1;
  slots_[slot_count_] = SlotRecord{locator, size_words, 0, -1};
  return static_cast<int16_t>(slot_count_++);
}

int16_t AnimGraphControl::AllocateState(uint32_t size) {
  if (slot_host_ != nullptr) return slot_host_->AllocateState(size);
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

void AnimGraphControl::DropState(int16_t handle) {
  if (handle < 0 || static_cast<uint32_t>(handle) >= slot_count_) return;
  slots_[handle].flags &= static_cast<uint8_t>(~kUsedFlag);
}

bool AnimGraphControl::IsSlotUsed(int16_t handle) const {
  return handle >= 0 && static_cast<uint32_t>(handle) < slot_count_ &&
         (slots_[handle].flags & kUsedFlag) != 0;
}

void AnimGraphControl::ReclaimUnusedStates() {
  // In locals: the byte-wide flag writes could alias the members, which would be read again
  // for every slot.
  SlotRecord* const slots = slots_;
  const uint32_t count = slot_count_;
  for (uint32_t i = 0; i < count; ++i) {
    SlotRecord& slot = slots[i];
    const uint8_t flags = slot.flags;
    // Live and used, as most are: the slot starts the next update unused.
    if ((flags & (kFreeFlag | kUsedFlag)) == kUsedFlag) {
      slot.flags = static_cast<uint8_t>(flags & ~kUsedFlag);
      continue;
    }
    if (flags & kFreeFlag) continue;
    slot.flags = kFreeFlag;
    slot.next_free = free_head_[slot.size_words];
    free_head_[slot.size_words] = static_cast<int16_t>(i);
  }
}

}  // namespace tsr
