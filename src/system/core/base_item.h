#pragma once
// Run-time type identity without the platform's RTTI. Every typed class answers
// its 32-bit class hash (djb2 of "tsr::" and its name), its name, its size and
// the chain of class hashes from BaseItem down to itself. A class declares all
// of it in one line:
//
//   class Texture : public SharedItem {
//     TSR_TYPED_ITEM(Texture, SharedItem);
//     ...
//   };
//
// and an abstract base that answers nothing itself uses TSR_TYPED_BASE.
// ItemCast<Texture>(item) is the cast that gives null on a mismatch.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "system/core/ref_count.h"
#include "system/strings/string_view.h"

namespace tsr {

// djb2 over "tsr::" followed by the class name, modulo 2^32.
constexpr uint32_t ClassHash(std::string_view class_name) {
  uint32_t hash = 5381;
  for (char c : std::string_view("tsr::")) hash = hash * 33 + static_cast<unsigned char>(c);
  for (char c : class_name) hash = hash * 33 + static_cast<unsigned char>(c);
  return hash;
}

namespace item_internal {

// The chain of a class: its base's chain with its own hash last.
template <size_t N>
constexpr std::array<uint64_t, N + 1> ExtendChain(const std::array<uint64_t, N>& base,
                                                  uint32_t own) {
  std::array<uint64_t, N + 1> chain{};
  for (size_t i = 0; i < N; ++i) chain[i] = base[i];
  chain[N] = own;
  return chain;
}

// The own class first, then up the chain; the root (index 0) never matches.
template <size_t N>
constexpr bool ChainHas(const std::array<uint64_t, N>& chain, uint64_t hash) {
  for (size_t i = N; i-- > 1;) {
    if (chain[i] == hash) return true;
  }
  return false;
}

}  // namespace item_internal

class BaseItem {
 public:
  static constexpr const char* kClassName = "BaseItem";
  static constexpr uint32_t kClassHash = ClassHash("BaseItem");
  static constexpr std::array<uint64_t, 1> kClassHashes = {kClassHash};

  virtual ~BaseItem() = default;

  // True for the hash of this class or one of its bases, BaseItem excluded.
  virtual bool IsA(uint64_t class_hash) const { return false; }
  virtual uint32_t GetTypeKey() const = 0;
  virtual CStr GetClassName() const { return kClassName; }
  virtual uint32_t GetSize() const { return sizeof(BaseItem); }
  // Writes GetDepth() entries: BaseItem's hash first, this class's last.
  virtual void GetClassHashes(uint64_t* out) const { out[0] = kClassHash; }
  virtual uint32_t GetDepth() const { return 1; }

  // Typed items live on the engine heap.
  static void* operator new(size_t size);
  static void operator delete(void* block);
};

// The constants of a typed class: name, hash and chain. The _NAMED form hashes another text
// than the class name (classes whose stored hash is that of a qualified name).
#define TSR_TYPED_BASE_NAMED(Name, Base, HashedName)                     \
 public:                                                                 \
  static constexpr const char* kClassName = #Name;                       \
  static constexpr uint32_t kClassHash = ::tsr::ClassHash(HashedName);   \
  static constexpr auto kClassHashes =                                   \
      ::tsr::item_internal::ExtendChain(Base::kClassHashes, kClassHash); \
                                                                         \
 private:                                                                \
  static_assert(true, "")

#define TSR_TYPED_BASE(Name, Base) TSR_TYPED_BASE_NAMED(Name, Base, #Name)

// The constants and the six typed answers of a concrete class.
#define TSR_TYPED_ITEM_NAMED(Name, Base, HashedName)                           \
  TSR_TYPED_BASE_NAMED(Name, Base, HashedName);                                \
                                                                               \
 public:                                                                       \
  bool IsA(uint64_t class_hash) const override {                               \
    return ::tsr::item_internal::ChainHas(kClassHashes, class_hash);           \
  }                                                                            \
  uint32_t GetTypeKey() const override {                                       \
    return kClassHash;                                                         \
  }                                                                            \
  ::tsr::CStr GetClassName() const override {                                  \
    return kClassName;                                                         \
  }                                                                            \
  uint32_t GetSize() const override {                                          \
    return sizeof(Name);                                                       \
  }                                                                            \
  void GetClassHashes(uint64_t* out) const override {                          \
    for (size_t i = 0; i < kClassHashes.size(); ++i) out[i] = kClassHashes[i]; \
  }                                                                            \
  uint32_t GetDepth() const override {                                         \
    return static_cast<uint32_t>(kClassHashes.size());                         \
  }                                                                            \
                                                                               \
 private:                                                                      \
  static_assert(true, "")

#define TSR_TYPED_ITEM(Name, Base) TSR_TYPED_ITEM_NAMED(Name, Base, #Name)

// A BaseItem that is also reference counted: the base of resources, containers
// and items. Released through RefPtr; Delete destroys the whole object.
class SharedItem : public BaseItem, public RefCountObject {
  TSR_TYPED_BASE(SharedItem, BaseItem);

 public:
  // Deletes through the whole object's address: the counted base does not start it.
  void Delete() override { delete this; }
};

// The base of engine events (log, entity and widget events).
class Event : public BaseItem {
  TSR_TYPED_BASE(Event, BaseItem);
};

// `item` as a T, or null when it is null or not a T.
template <class T>
T* ItemCast(BaseItem* item) {
  return item && item->IsA(T::kClassHash) ? static_cast<T*>(item) : nullptr;
}
template <class T>
const T* ItemCast(const BaseItem* item) {
  return item && item->IsA(T::kClassHash) ? static_cast<const T*>(item) : nullptr;
}

}  // namespace tsr
