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
#include <vector>

#include "system/math/math_types.h"

namespace tsr {

class PositionWeld {
 public:
  PositionWeld() = default;

  // The index given to the first position equal to `p`; `added` false. Otherwise `p` takes the
  // next index (Size() before the call), which is answered with `added` true.
  uint32_t FindOrAdd(const Vector3& p, bool& added);
  // Positions given an index so far.
  uint32_t Size() const { return count_; }
  // Forgets every position; the table's memory stays for the next use.
  void Clear();
  // Room for `count` positions without growing.
  void Reserve(uint32_t count);

 private:
  // A position's coordinates as bit patterns with -0 made +0, and its index; `index` is kEmpty
  // in a free slot.
  struct Slot {
    uint32_t x;
    uint32_t y;
    uint32_t z;
    uint32_t index;
  };
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;

  void Rehash(uint32_t capacity);

  std::vector<Slot> slots_;
  uint32_t mask_ = 0;
  uint32_t count_ = 0;
  // Positions held (NaN ones are not) and the number that makes the table grow.
  uint32_t stored_ = 0;
  uint32_t grow_at_ = 0;
};

}  // namespace tsr
