#pragma once
// AnimGraphControl: the state storage of one graph instance. It starts with the instance's
// expression data (variables, active commands) and keeps the nodes' state slots in eight pages.
// A slot is addressed by a 16-bit handle (-1 none); every access marks it used, and after an
// update the slots left unused are reclaimed for later allocations.

#include <cstdint>

#include "system/core/disable_copy.h"

namespace tsr {

struct CompiledControlTemplate;

inline constexpr uint32_t kAnimMaxActiveCommands = 16;

struct AnimActiveCommand {
  uint32_t index = 0;
  int32_t intParam = 0;
  float floatParam = 0.0f;
};

// The instance's PCG32 generator.
struct AnimRandomState {
  uint64_t state = 0x853C49E6748FEA9Bull;
  uint64_t increment = 0xDA3E39CB94B95BDBull;
};

class AnimGraphControl : CDisableCopy {
 public:
  static constexpr uint32_t kPageCount = 8;
  // The locator keeps the page in 3 bits and the byte offset in 13.
  static constexpr uint32_t kPageSize = 8192;
  static constexpr uint32_t kMaxSlots = 32767;
  static constexpr uint32_t kMaxSlotSize = 256;
  static constexpr uint8_t kUsedFlag = 2;

  AnimGraphControl();
  virtual ~AnimGraphControl();

  virtual AnimRandomState* GetRandomState() { return &random_; }
  // A new slot of `size` bytes (contents for the caller to set), or -1 when the storage is full.
  int16_t AllocateState(uint32_t size);
  // The slot's address (marking it used), or null for a handle that names no slot. Inline and
  // not virtual: every node with state looks its slots up several times in each update.
  void* LocateState(int16_t handle) {
    if (slot_host_ != nullptr) return slot_host_->LocateState(handle);
    if (handle < 0 || static_cast<uint32_t>(handle) >= slot_count_) return nullptr;
    SlotRecord& slot = slots_[handle];
    if (slot.flags & kFreeFlag) return nullptr;
    slot.flags |= kUsedFlag;
    return pages_[slot.locator & 7] + (slot.locator >> 3);
  }
  // Changes whenever slot contents may have moved (a page grew): an address taken from
  // LocateState stays good while the generation it was taken under lasts.
  uint32_t LayoutGeneration() const {
    return slot_host_ != nullptr ? slot_host_->LayoutGeneration() : layout_generation_;
  }
  // The node no longer needs the slot; it is reclaimed after the update.
  void DropState(int16_t handle);
  // Ends an update: slots not used in it become free, the others start the next one unused.
  void ReclaimUnusedStates();
  uint32_t SlotCount() const { return slot_count_; }
  bool IsSlotUsed(int16_t handle) const;

  // Expression data, read by the expression machine.
  const CompiledControlTemplate* controlTemplate = nullptr;
  uint32_t variableCount = 0;
  uint32_t commandCount = 0;
  uint32_t* currentValues = nullptr;
  uint32_t* previousValues = nullptr;
  AnimActiveCommand commands[kAnimMaxActiveCommands];

 protected:
  struct SlotRecord {
    uint16_t locator;
    uint8_t size_words;  // the slot's size in 4-byte words
    uint8_t flags;
    int16_t next_free;  // the next free slot of the same size, -1 at the end
  };

  // What an update reads comes right after the expression data: the slot table, the pages, the
  // free lists (a blend that ends frees its slot, a new one takes it back), then the first slot
  // records and the start of the first page. An instance with a few slots touches a handful of
  // cache lines per update. What only growing reads comes last.
  SlotRecord* slots_;
  // Set for a storage whose slots live in another one.
  AnimGraphControl* slot_host_ = nullptr;

 private:
  uint32_t slot_count_ = 0;
  uint32_t layout_generation_ = 0;

 protected:
  uint8_t* pages_[kPageCount] = {};

 private:
  static constexpr uint8_t kFreeFlag = 0x80;

  // The first slot records and the start of the first page live in the storage itself, and a
  // page doubles up to kPageSize as slots are carved from it: an instance with a few slots
  // keeps them in one block, and many instances stay close together in memory.
  static constexpr uint32_t kFirstPageBytes = 256;
  static constexpr uint32_t kFirstSlotRecords = 8;

  int16_t NewSlot(uint8_t size_words);
  bool Carve(uint32_t bytes, uint16_t* locator);
  bool GrowPage(uint32_t page, uint32_t needed);

  SlotRecord inline_slots_[kFirstSlotRecords];
  // Reclaimed slots by size in words, chained through next_free.
  int16_t free_head_[kMaxSlotSize / 4 + 1];
  alignas(16) uint8_t inline_page_[kFirstPageBytes] = {};

  AnimRandomState random_;
  uint32_t slot_capacity_ = 0;
  uint32_t page_used_[kPageCount] = {};
  uint32_t page_capacity_[kPageCount] = {};
  uint32_t page_ = 0;
};

// The storage used while an attached graph evaluates: slots come from the host instance.
class IAnimGraphControlAttachment : public AnimGraphControl {
 public:
  explicit IAnimGraphControlAttachment(AnimGraphControl* host) { slot_host_ = host; }
};

}  // namespace tsr
