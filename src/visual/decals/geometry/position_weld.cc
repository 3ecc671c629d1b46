#include "visual/decals/geometry/position_weld.h"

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
  std::fill(slots_.begin(), slots_.end(), kEmpty);
  keys_.clear();
  count_ = 0;
  stored_ = 0;
}

void PositionWeld::Reserve(uint32_t count) {
  // Kept at most half full: probes stay short.
  const uint32_t wanted = std::bit_ceil(std::max(std::min(count, kMaxReserve) * 2, kFirstCapacity));
  if (slots_.empty() || wanted > mask_ + 1) Rehash(wanted);
  keys_.reserve(std::min(count, kMaxReserve));
}

void PositionWeld::Grow() {
  Rehash(slots_.empty() ? kFirstCapacity : (mask_ + 1) * 2);
}

void PositionWeld::Rehash(uint32_t capacity) {
  slots_.assign(capacity, kEmpty);
  mask_ = capacity - 1;
  shift_ = 64 - static_cast<uint32_t>(std::countr_zero(capacity));
  grow_at_ = capacity / 2;
  for (uint32_t index = 0; index < keys_.size(); ++index) {
    const Key& key = keys_[index];
    if (IsNaNBits(key.x) | IsNaNBits(key.y) | IsNaNBits(key.z)) continue;
    uint32_t i = FirstSlot(key.x, key.y, key.z);
    while (slots_[i] != kEmpty) i = (i + 1) & mask_;
    slots_[i] = index;
  }
}

}  // namespace tsr
