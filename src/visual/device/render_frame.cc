/*
 * Carves zeroed, aligned memory out of chunk lists that Begin resets as a whole, so nothing is
 * released singly. Draw items share one store, while frame arrays come from the store of the given
 * thread slot. A holder's array counts as current when its frame number equals the one set by
 * Begin, so successive frames need different numbers.
 */
#include "visual/device/render_frame.h"

#include <cstring>
#include <new>

namespace tsr {

RenderFrame::RenderFrame(uint32_t thread_slots) {
  slots_.reserve(thread_slots);
  for (uint32_t i = 0; i < thread_slots; ++i) {
    slots_.push_back(std::make_unique<ChunkList>(kChunkBytes));
  }
}

void RenderFrame::Begin(uint32_t frame) {
  frame_ = frame;
  item_count_ = 0;
  items_.Reset();
  for (auto& slot : slots_) slot->Reset();
}

void* RenderFrame::AllocateAligned(ChunkList& chunks, size_t bytes, size_t alignment) {
  // Chunks hand out 8-byte aligned records: room for moving up to the boundary.
  const size_t padded = bytes + alignment - 8;
  if (padded > chunks.ChunkSize()) return nullptr;
  void* raw = chunks.Allocate(static_cast<uint32_t>(padded));
  if (raw == nullptr) return nullptr;
  const uintptr_t address = reinterpret_cast<uintptr_t>(raw);
  // The mask needs a power of two, and the padding needs at least 8. For 16, a record at 0x1008
  // moves to 0x1010, using the 8 spare bytes.
  const uintptr_t aligned = (address + alignment - 1) & ~(uintptr_t{alignment} - 1);
  std::memset(reinterpret_cast<void*>(aligned), 0, bytes);
  return reinterpret_cast<void*>(aligned);
}

FrameDrawItem* RenderFrame::AllocDrawItem(const void* object, uint32_t n) {
  const size_t bytes = sizeof(FrameDrawItem) + size_t{n} * sizeof(Matrix34);
  void* memory = AllocateAligned(items_, bytes, 16);
  if (memory == nullptr) return nullptr;
  auto* item = new (memory) FrameDrawItem();
  item->object = object;
  item->matrix_count = n;
  if (n > 0) {
    auto* matrices =
        reinterpret_cast<Matrix34*>(static_cast<uint8_t*>(memory) + sizeof(FrameDrawItem));
    for (uint32_t i = 0; i < n; ++i) new (matrices + i) Matrix34{};
    item->matrices = matrices;
  }
  ++item_count_;
  return item;
}

void* RenderFrame::GetFrameArray(uint32_t slot, FrameArrayHolder& holder, uint32_t count) {
  // Answered before slot and count are looked at, so the first call in a frame fixes the array's
  // size.
  if (holder.array != nullptr && holder.frame == frame_) return holder.array;
  if (slot >= slots_.size()) return nullptr;
  void* array = AllocateAligned(*slots_[slot], size_t{count} * 16, 8);
  if (array == nullptr) return nullptr;
  holder.array = array;
  holder.frame = frame_;
  return array;
}

}  // namespace tsr
