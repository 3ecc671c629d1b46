#include "visual/decals/position_weld.h"

#include <algorithm>
#include <bit>

namespace tsr {
namespace {

// Room for the positions of a typical decal without growing.
constexpr uint32_t kFirstCapacity = 256;
// Past this a table of twice the size would not have 32-bit indices.
constexpr uint32_t kMaxReserve = 0x40000000;

}  // namespace

void PositionWeld::Clear() {
  for (Slot& slot : slots_) slot.index = kEmpty;
  count_ = 0;
  stored_ = 0;
}

void PositionWeld::Reserve(uint32_t count) {
  // Kept at most half full: probes stay short.
  const uint32_t wanted = std::bit_ceil(std::max(std::min(count, kMaxReserve) * 2, kFirstCapacity));
  if (slots_.empty() || wanted > mask_ + 1) Rehash(wanted);
}

void PositionWeld::Grow() {
  Rehash(slots_.empty() ? kFirstCapacity : (mask_ + 1) * 2);
}

void PositionWeld::Rehash(uint32_t capacity) {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(capacity, Slot{0, 0, 0, kEmpty});
  mask_ = capacity - 1;
  shift_ = 64 - static_cast<uint32_t>(std::countr_zero(capacity));
  grow_at_ = capacity / 2;
  for (const Slot& slot : old) {
    if (slot.index == kEmpty) continue;
    uint32_t i = FirstSlot(slot.x, slot.y, slot.z);
    while (slots_[i].index != kEmpty) i = (i + 1) & mask_;
    slots_[i] = slot;
  }
}

}  // namespace tsr
