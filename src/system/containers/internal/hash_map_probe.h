#pragma once
// HashMap's probing, kept apart from its public header: the control-byte group, chosen once
// at compile time, the three probe loops written over it, and the capacity arithmetic.
//
// A probe reads groups of control bytes in slot order from the key's home slot, wrapping at the
// end of the table. So that a group starting near the end reads on at slot 0 without a second
// path, the control block holds kClonedBytes more bytes after the table's own: copies of its
// first bytes, kept by SetControl. The answers are those of probing slot by slot.

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tsr::hash_map_internal {

inline constexpr uint8_t kEmptyControl = 0x80;
inline constexpr uint8_t kDeletedControl = 0xFE;
inline constexpr uint32_t kMinCapacity = 16;

#if defined(__SSE2__)
// Sixteen control bytes at once; bit n of a mask stands for byte n.
class Sse2Group {
 public:
  using Mask = uint32_t;
  static constexpr uint32_t kWidth = 16;
  static constexpr uint32_t kBitsPerSlot = 1;

  explicit Sse2Group(const uint8_t* control)
      : bytes_(_mm_loadu_si128(reinterpret_cast<const __m128i*>(control))) {}
  Mask Match(uint8_t tag) const {
    return static_cast<Mask>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(bytes_, _mm_set1_epi8(static_cast<char>(tag)))));
  }
  Mask Empty() const { return Match(kEmptyControl); }
  // Empty or deleted: the top bit is set.
  Mask Free() const { return static_cast<Mask>(_mm_movemask_epi8(bytes_)); }

 private:
  __m128i bytes_;
};
#endif

// Eight control bytes in a 64-bit word; bit 8n + 7 of a mask stands for byte n. Match may also
// report a live byte just above a real match (a borrow), which the key comparison rejects; it
// never reports an empty or deleted slot, whose entry does not exist.
class PortableGroup {
 public:
  using Mask = uint64_t;
  static constexpr uint32_t kWidth = 8;
  static constexpr uint32_t kBitsPerSlot = 8;

  explicit PortableGroup(const uint8_t* control) {
    static_assert(std::endian::native == std::endian::little, "byte n is taken as bits 8n..8n+7");
    std::memcpy(&bytes_, control, sizeof bytes_);
  }
  Mask Match(uint8_t tag) const {
    const uint64_t x = bytes_ ^ (kLowBits * tag);
    return (x - kLowBits) & ~x & kHighBits;
  }
  // Of the two free bytes, only deleted (0xFE) has bit 1 set.
  Mask Empty() const { return bytes_ & ~(bytes_ << 6) & kHighBits; }
  Mask Free() const { return bytes_ & kHighBits; }

 private:
  static constexpr uint64_t kLowBits = 0x0101010101010101;
  static constexpr uint64_t kHighBits = 0x8080808080808080;
  uint64_t bytes_;
};

#if defined(__SSE2__)
using Group = Sse2Group;
#else
using Group = PortableGroup;
#endif

static_assert(kMinCapacity >= Group::kWidth, "a group must not read a byte twice");

// Control bytes after the table that repeat its first ones: as many as a group reads past its
// first byte and more (16, which also keeps the entries after the control bytes aligned).
inline constexpr uint32_t kClonedBytes = 16;
static_assert(kClonedBytes >= Group::kWidth && kClonedBytes >= PortableGroup::kWidth);

// Sets a slot's control byte and its copy after the table.
inline void SetControl(uint8_t* control, uint32_t capacity, uint32_t slot, uint8_t value) {
  control[slot] = value;
  if (slot < kClonedBytes) control[capacity + slot] = value;
}

// The groups a probe reads: one group-width step at a time from the home slot.
template <typename G>
class ProbeSequence {
 public:
  ProbeSequence(uint32_t hash, uint32_t capacity)
      : mask_(capacity - 1), offset_((hash >> 7) & mask_) {}

  // The slot of the group's first byte.
  uint32_t offset() const { return offset_; }
  // The slot of the lowest byte in `mask`.
  uint32_t SlotOf(typename G::Mask mask) const {
    return (offset_ + std::countr_zero(mask) / G::kBitsPerSlot) & mask_;
  }
  void Next() { offset_ = (offset_ + G::kWidth) & mask_; }

 private:
  uint32_t mask_;
  uint32_t offset_;
};

// The bits below the lowest set bit of `mask`; all bits when it has none.
template <typename Mask>
inline Mask BitsBeforeFirst(Mask mask) {
  return mask ? (mask & (Mask{0} - mask)) - 1 : ~Mask{0};
}

// The slot whose tag is `hash & 0x7F` and for which `is_key(slot)` holds, or `capacity` when
// an empty slot comes first.
template <typename G = Group, typename IsKey>
inline uint32_t FindSlot(const uint8_t* control, uint32_t capacity, uint32_t hash, IsKey is_key) {
  const uint8_t tag = hash & 0x7F;
  for (ProbeSequence<G> probe(hash, capacity);; probe.Next()) {
    const G group(control + probe.offset());
    const auto empty = group.Empty();
    for (auto match = group.Match(tag) & BitsBeforeFirst(empty); match; match &= match - 1) {
      const uint32_t slot = probe.SlotOf(match);
      if (is_key(slot)) return slot;
    }
    if (empty) return capacity;
  }
}

// One probe serving both steps of an insert: `capacity` when the key is present, otherwise
// the first free (empty or deleted) slot from the home.
template <typename G = Group, typename IsKey>
inline uint32_t FindSlotForInsert(const uint8_t* control, uint32_t capacity, uint32_t hash,
                                  IsKey is_key) {
  const uint8_t tag = hash & 0x7F;
  uint32_t free_slot = capacity;
  for (ProbeSequence<G> probe(hash, capacity);; probe.Next()) {
    const G group(control + probe.offset());
    const auto empty = group.Empty();
    for (auto match = group.Match(tag) & BitsBeforeFirst(empty); match; match &= match - 1) {
      if (is_key(probe.SlotOf(match))) return capacity;
    }
    const auto free = group.Free();
    if (free_slot == capacity && free) free_slot = probe.SlotOf(free);
    if (empty) return free_slot;
  }
}

// The first free slot from the home; the table must have one.
template <typename G = Group>
inline uint32_t FirstFreeSlot(const uint8_t* control, uint32_t capacity, uint32_t hash) {
  for (ProbeSequence<G> probe(hash, capacity);; probe.Next()) {
    const auto free = G(control + probe.offset()).Free();
    if (free) return probe.SlotOf(free);
  }
}

inline constexpr uint32_t PowerOfTwoAtLeast(uint64_t n) {
  uint64_t capacity = kMinCapacity;
  while (capacity < n) capacity *= 2;
  return static_cast<uint32_t>(capacity);
}

// A rebuild target: a power of two of at least 16 that leaves a free slot beside every entry,
// so no probe can run without meeting an empty slot.
inline constexpr uint32_t FittingCapacity(uint32_t requested, uint32_t live) {
  uint32_t capacity = PowerOfTwoAtLeast(requested);
  while (capacity <= live) capacity *= 2;
  return capacity;
}

// The size a copy of `live` entries asks for: a power of two >= max(16, trunc(live * 1.3)).
inline constexpr uint32_t CopyCapacity(uint32_t live) {
  return PowerOfTwoAtLeast(uint64_t{live} * 13 / 10);
}

}  // namespace tsr::hash_map_internal
