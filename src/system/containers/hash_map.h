#pragma once
// HashMap: open addressing with one control byte per slot and linear probing.
//
// Control bytes: 0x80 empty, 0xFE deleted, otherwise the low 7 bits of the entry's hash (a
// clear top bit means live). Capacity is 0 or a power of two, 16 at first; an entry's home
// slot is (h >> 7) & (capacity - 1). Before an insert the table is rebuilt when
// (live + deleted) / capacity > 0.7: at twice the size when live / capacity > 0.4, otherwise
// at the same size, which only drops the deleted flags. Probes compare the 7-bit tag before
// the key, pass deleted slots and stop at an empty one.
//
// Entries are real C++ objects: keys and values that own resources are moved on rebuilds and
// destroyed when erased, cleared or freed.

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "system/containers/internal/hash_map_probe.h"
#include "system/memory/memory.h"

namespace tsr {

inline uint32_t HashIntegerKey(uint64_t key) {
  return (static_cast<uint32_t>(key) ^ 0x84222325u) * 0x1B3u;
}

// h = h * 37 + c over the characters taken as signed bytes; null and "" hash to 0.
// Four characters are folded per step with the powers of 37 (the same value modulo 2^32), so
// the multiplications do not form one long dependency chain.
inline uint32_t HashTextKey(const char* text) {
  uint32_t hash = 0;
  if (text == nullptr) return hash;
  const size_t length = std::strlen(text);
  const auto c = [text](size_t i) { return static_cast<uint32_t>(static_cast<int8_t>(text[i])); };
  size_t i = 0;
  for (; i + 4 <= length; i += 4) {
    hash = hash * (37u * 37 * 37 * 37) + c(i) * (37u * 37 * 37) + c(i + 1) * (37u * 37) +
           c(i + 2) * 37u + c(i + 3);
  }
  for (; i < length; ++i) hash = hash * 37 + c(i);
  return hash;
}

// Hash and equality for integer and pointer keys: (low32(key) ^ 0x84222325) * 0x1B3.
template <typename K>
struct HashKeyTraits {
  static uint32_t Hash(K key) { return HashIntegerKey(KeyBits(key)); }
  static bool Equal(K a, K b) { return a == b; }

 private:
  static uint64_t KeyBits(K key) {
    if constexpr (std::is_pointer_v<K>) {
      return reinterpret_cast<uintptr_t>(key);
    } else {
      return static_cast<uint64_t>(key);
    }
  }
};

// The value of a set: takes no room in an entry.
struct HashSetNoValue {};

// Traits may also declare `static constexpr bool kInsertAlwaysAdds = true` for maps whose
// Insert skips the test for a present key.
template <typename K, typename V, typename Traits = HashKeyTraits<K>>
class HashMap {
 public:
  struct Entry {
    K key;
    [[no_unique_address]] V value;
  };

  static constexpr uint8_t kEmpty = hash_map_internal::kEmptyControl;
  static constexpr uint8_t kDeleted = hash_map_internal::kDeletedControl;
  static constexpr uint32_t kInitialCapacity = 16;

  HashMap() = default;
  HashMap(const HashMap& other) { CopyFrom(other); }
  HashMap(HashMap&& other) noexcept { TakeFrom(other); }
  HashMap& operator=(const HashMap& other) {
    CopyFrom(other);
    return *this;
  }
  HashMap& operator=(HashMap&& other) noexcept {
    if (this != &other) {
      FreeStorage();
      TakeFrom(other);
    }
    return *this;
  }
  ~HashMap() { FreeStorage(); }

  uint32_t Count() const { return live_; }
  uint32_t DeletedCount() const { return deleted_; }
  uint32_t Capacity() const { return capacity_; }
  bool IsEmpty() const { return live_ == 0; }

  // Slot access, for callers that keep slot indices from Find.
  uint8_t ControlAt(uint32_t slot) const { return control_[slot]; }
  bool IsLive(uint32_t slot) const { return (control_[slot] & kEmpty) == 0; }
  Entry& EntryAt(uint32_t slot) { return slots_[slot]; }
  const Entry& EntryAt(uint32_t slot) const { return slots_[slot]; }

  // The key's slot index, or Capacity() when absent. Lookups take anything the traits can
  // hash and compare with a key (a text for engine-string keys, say).
  template <typename Q = K>
  uint32_t Find(const Q& key) const {
    if (live_ == 0) return capacity_;
    return FindHashed(key, Traits::Hash(key));
  }

  template <typename Q = K>
  V* Get(const Q& key) {
    uint32_t slot = Find(key);
    return slot == capacity_ ? nullptr : &slots_[slot].value;
  }
  template <typename Q = K>
  const V* Get(const Q& key) const {
    return const_cast<HashMap*>(this)->Get(key);
  }
  template <typename Q = K>
  bool Contains(const Q& key) const {
    return Find(key) != capacity_;
  }

  // False, changing nothing, when the key is present (unless the traits always add).
  bool Insert(K key, V value = V()) {
    uint32_t hash = Traits::Hash(key);
    uint32_t slot;
    if (capacity_ == 0) {
      Allocate(kInitialCapacity);
      slot = FirstFreeSlot(hash);
    } else {
      slot = ProbeForInsert(key, hash);
      if (slot == capacity_) return false;
      if (NeedsRebuild()) {
        bool crowded = static_cast<float>(live_) / static_cast<float>(capacity_) > 0.4f;
        Rehash(crowded ? capacity_ * 2 : capacity_);
        slot = FirstFreeSlot(hash);
      }
    }
    hash_map_internal::SetControl(control_, capacity_, slot, static_cast<uint8_t>(hash & 0x7F));
    ::new (static_cast<void*>(slots_ + slot)) Entry{std::move(key), std::move(value)};
    ++live_;
    return true;
  }

  // Flags the key's slot deleted and destroys its entry; false when absent.
  template <typename Q = K>
  bool Erase(const Q& key) {
    uint32_t slot = Find(key);
    if (slot == capacity_) return false;
    EraseAt(slot);
    return true;
  }

  void EraseAt(uint32_t slot) {
    std::destroy_at(slots_ + slot);
    hash_map_internal::SetControl(control_, capacity_, slot, kDeleted);
    --live_;
    ++deleted_;
  }

  // Rebuilds at `capacity` slots (raised to a power of two with room for every entry).
  void Rehash(uint32_t capacity) {
    capacity = hash_map_internal::FittingCapacity(capacity, live_);
    uint8_t* old_control = control_;
    Entry* old_slots = slots_;
    uint32_t old_capacity = capacity_;
    Allocate(capacity);
    for (uint32_t i = 0; i < old_capacity; ++i) {
      if (old_control[i] & kEmpty) continue;
      Place(std::move(old_slots[i]), old_control[i], Traits::Hash(old_slots[i].key));
      std::destroy_at(old_slots + i);
    }
    deleted_ = 0;
    MemFree(old_control);
  }

  // Makes this map hold the other's entries, in the other's slot order.
  void CopyFrom(const HashMap& other) {
    if (this == &other) return;
    Clear();
    if (other.live_ == 0) return;
    if (capacity_ == 0 || static_cast<float>(other.live_) / static_cast<float>(capacity_) > 0.8f) {
      uint32_t needed = hash_map_internal::CopyCapacity(other.live_);
      if (capacity_ < needed) Rehash(needed);
    }
    for (uint32_t i = 0; i < other.capacity_; ++i) {
      if (other.control_[i] & kEmpty) continue;
      const Entry& entry = other.slots_[i];
      Place(Entry(entry), other.control_[i], Traits::Hash(entry.key));
    }
    live_ = other.live_;
  }

  // Destroys every entry and empties every slot; the table keeps its size.
  void Clear() {
    if (capacity_ == 0) return;
    DestroyEntries();
    std::memset(control_, kEmpty, capacity_ + hash_map_internal::kClonedBytes);
    live_ = deleted_ = 0;
  }

  void FreeStorage() {
    if (capacity_ == 0) return;
    DestroyEntries();
    MemFree(control_);
    control_ = nullptr;
    slots_ = nullptr;
    live_ = deleted_ = capacity_ = 0;
  }

  // Walks the live entries in slot order.
  template <typename EntryT, typename MapT>
  class BasicIterator {
   public:
    BasicIterator(MapT* map, uint32_t slot) : map_(map), slot_(slot) { SkipFree(); }
    EntryT& operator*() const { return map_->slots_[slot_]; }
    EntryT* operator->() const { return &map_->slots_[slot_]; }
    uint32_t Slot() const { return slot_; }
    BasicIterator& operator++() {
      ++slot_;
      SkipFree();
      return *this;
    }
    bool operator==(const BasicIterator& other) const { return slot_ == other.slot_; }

   private:
    void SkipFree() {
      while (slot_ < map_->capacity_ && (map_->control_[slot_] & kEmpty)) ++slot_;
    }
    MapT* map_;
    uint32_t slot_;
  };
  using iterator = BasicIterator<Entry, HashMap>;
  using const_iterator = BasicIterator<const Entry, const HashMap>;

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, capacity_); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, capacity_); }

 private:
  static constexpr bool kInsertAlwaysAdds = [] {
    if constexpr (requires { Traits::kInsertAlwaysAdds; }) {
      return Traits::kInsertAlwaysAdds;
    }
    return false;
  }();

  bool NeedsRebuild() const {
    return static_cast<float>(live_ + deleted_) / static_cast<float>(capacity_) > 0.7f;
  }

  template <typename Q>
  uint32_t FindHashed(const Q& key, uint32_t hash) const {
    return hash_map_internal::FindSlot(control_, capacity_, hash, [&](uint32_t slot) {
      return Traits::Equal(slots_[slot].key, key);
    });
  }

  // One probe serving both Insert steps: Capacity() when the key is present, otherwise the
  // first free slot from the key's home.
  uint32_t ProbeForInsert(const K& key, uint32_t hash) const {
    if (kInsertAlwaysAdds || live_ == 0) return FirstFreeSlot(hash);
    return hash_map_internal::FindSlotForInsert(control_, capacity_, hash, [&](uint32_t slot) {
      return Traits::Equal(slots_[slot].key, key);
    });
  }

  uint32_t FirstFreeSlot(uint32_t hash) const {
    return hash_map_internal::FirstFreeSlot(control_, capacity_, hash);
  }

  void Place(Entry&& entry, uint8_t control, uint32_t hash) {
    uint32_t slot = FirstFreeSlot(hash);
    hash_map_internal::SetControl(control_, capacity_, slot, control);
    ::new (static_cast<void*>(slots_ + slot)) Entry(std::move(entry));
  }

  // A fresh table of `capacity` empty slots; control bytes and slots share one block (the
  // slots start after the control bytes and their 16 copies, which a power of two >= 16 keeps
  // aligned).
  void Allocate(uint32_t capacity) {
    static_assert(alignof(Entry) <= hash_map_internal::kMinCapacity);
    constexpr uint32_t kCloned = hash_map_internal::kClonedBytes;
    auto* block =
        static_cast<uint8_t*>(MemAlloc(uint64_t{capacity} * (1 + sizeof(Entry)) + kCloned));
    std::memset(block, kEmpty, capacity + kCloned);
    control_ = block;
    slots_ = reinterpret_cast<Entry*>(block + capacity + kCloned);
    capacity_ = capacity;
  }

  void DestroyEntries() {
    if constexpr (!std::is_trivially_destructible_v<Entry>) {
      for (uint32_t i = 0; i < capacity_; ++i) {
        if (!(control_[i] & kEmpty)) std::destroy_at(slots_ + i);
      }
    }
  }

  void TakeFrom(HashMap& other) {
    control_ = std::exchange(other.control_, nullptr);
    live_ = std::exchange(other.live_, 0);
    deleted_ = std::exchange(other.deleted_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    slots_ = std::exchange(other.slots_, nullptr);
  }

  uint8_t* control_ = nullptr;
  uint32_t live_ = 0;
  uint32_t deleted_ = 0;
  uint32_t capacity_ = 0;
  Entry* slots_ = nullptr;
};

// The pending-request set of the HTTP client and its kin: 64-bit keys, no values.
using PointerHashSet = HashMap<const void*, HashSetNoValue>;

template <typename V>
using Uint32HashMap = HashMap<uint32_t, V>;

}  // namespace tsr
