#pragma once
// PositionWeld: gives equal positions one index. Positions are equal when their coordinates are
// equal as floats: -0 and +0 are one value, and a NaN equals nothing (each gets an index of its
// own). Indices run from 0 in the order positions were first seen.
//
//   PositionWeld weld;
//   bool added = false;
//   const uint32_t index = weld.FindOrAdd(p, added);
//   if (added) positions.push_back(p);

#include <cstdint>
#include <cstring>
#include <vector>

#include "system/math/math_types.h"

namespace tsr {

class PositionWeld {
 public:
  PositionWeld() = default;

  // The index given to the first position equal to `p`; `added` false. Otherwise `p` takes the
  // next index (Size() before the call), which is answered with `added` true.
  // Inline: the weld runs once per clipped vertex, and the call would cost as much as the probe.
  inline uint32_t FindOrAdd(const Vector3& p, bool& added);
  // Positions given an index so far.
  uint32_t Size() const { return count_; }
  // Forgets every position; the table's memory stays for the next use.
  void Clear();
  // Room for `count` positions without growing.
  void Reserve(uint32_t count);

 private:
  // A position's coordinates as bit patterns with -0 made +0: one per index given, in index
  // order (a NaN position's key is never looked at). The table holds only indices into these, so
  // that it stays small enough for the cache at large counts.
  struct Key {
    uint32_t x;
    uint32_t y;
    uint32_t z;
  };
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;
  static constexpr uint32_t kSignBit = 0x80000000;
  static constexpr uint32_t kExponentBits = 0x7F800000;

  // The float's bits, -0 folded into +0 so that equal floats have equal bits.
  static uint32_t KeyBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits == kSignBit ? 0 : bits;
  }
  static bool IsNaNBits(uint32_t bits) { return (bits & ~kSignBit) > kExponentBits; }
  // The slot to probe first: the top bits of a product, which every key bit reaches (float
  // keys often have their low bits all zero).
  uint32_t FirstSlot(uint32_t x, uint32_t y, uint32_t z) const {
    const uint64_t h = (uint64_t{x} * 0x9E3779B97F4A7C15ull) ^
                       (uint64_t{y} * 0xC2B2AE3D27D4EB4Full) ^
                       (uint64_t{z} * 0x165667B19E3779F9ull);
    return static_cast<uint32_t>(h >> shift_);
  }

  // Makes the table `capacity` slots (a power of two) and puts the stored positions back.
  void Rehash(uint32_t capacity);
  // Doubles the table, or makes the first one.
  void Grow();

  // Indices into keys_, kEmpty in a free slot.
  std::vector<uint32_t> slots_;
  std::vector<Key> keys_;
  uint32_t mask_ = 0;
  // 64 - log2 of the capacity.
  uint32_t shift_ = 63;
  uint32_t count_ = 0;
  // Positions held in the table (NaN ones are not) and the number that makes the table grow.
  uint32_t stored_ = 0;
  uint32_t grow_at_ = 0;
};

uint32_t PositionWeld::FindOrAdd(const Vector3& p, bool& added) {
  const uint32_t x = KeyBits(p.x), y = KeyBits(p.y), z = KeyBits(p.z);
  added = true;
  // A NaN matches nothing, not even itself: it is never stored.
  if (IsNaNBits(x) | IsNaNBits(y) | IsNaNBits(z)) {
    keys_.push_back({x, y, z});
    return count_++;
  }
  if (stored_ >= grow_at_) Grow();
  for (uint32_t i = FirstSlot(x, y, z);; i = (i + 1) & mask_) {
    const uint32_t index = slots_[i];
    if (index == kEmpty) {
      slots_[i] = count_;
      keys_.push_back({x, y, z});
      ++stored_;
      return count_++;
    }
    const Key& key = keys_[index];
    if (((key.x ^ x) | (key.y ^ y) | (key.z ^ z)) == 0) {
      added = false;
      return index;
    }
  }
}

}  // namespace tsr
