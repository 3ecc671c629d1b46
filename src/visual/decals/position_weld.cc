#include "visual/decals/position_weld.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tsr {
namespace {

constexpr uint32_t kSignBit = 0x80000000;
constexpr uint32_t kExponentBits = 0x7F800000;
constexpr uint32_t kFirstCapacity = 64;
// Past this a table of twice the size would not have 32-bit indices.
constexpr uint32_t kMaxReserve = 0x40000000;

// The float's bits, -0 folded into +0 so that equal floats have equal bits.
inline uint32_t KeyBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits == kSignBit ? 0 : bits;
}

inline bool IsNaNBits(uint32_t bits) {
  return (bits & ~kSignBit) > kExponentBits;
}

inline uint32_t Hash(uint32_t x, uint32_t y, uint32_t z) {
  uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ z * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return h ^ (h >> 12);
}

}  // namespace

uint32_t PositionWeld::FindOrAdd(const Vector3& p, bool& added) {
  const uint32_t x = KeyBits(p.x), y = KeyBits(p.y), z = KeyBits(p.z);
  added = true;
  // A NaN matches nothing, not even itself: it is never stored.
  if (IsNaNBits(x) || IsNaNBits(y) || IsNaNBits(z)) return count_++;
  if (stored_ >= grow_at_) Rehash(slots_.empty() ? kFirstCapacity : (mask_ + 1) * 2);
  for (uint32_t i = Hash(x, y, z) & mask_;; i = (i + 1) & mask_) {
    Slot& slot = slots_[i];
    if (slot.index == kEmpty) {
      slot = {x, y, z, count_};
      ++stored_;
      return count_++;
    }
    if (slot.x == x && slot.y == y && slot.z == z) {
      added = false;
      return slot.index;
    }
  }
}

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

void PositionWeld::Rehash(uint32_t capacity) {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(capacity, Slot{0, 0, 0, kEmpty});
  mask_ = capacity - 1;
  grow_at_ = capacity / 2;
  for (const Slot& slot : old) {
    if (slot.index == kEmpty) continue;
    uint32_t i = Hash(slot.x, slot.y, slot.z) & mask_;
    while (slots_[i].index != kEmpty) i = (i + 1) & mask_;
    slots_[i] = slot;
  }
}

}  // namespace tsr
