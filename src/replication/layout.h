#pragma once
// A replication layout: the static description of one native class whose objects replicate,
// known by its name and the class hash of the class it describes. The registry finds layouts by
// that hash; the chain of class hashes (root first) tells which layouts an item's class
// inherits.

#include <cstdint>

namespace tsr::il {

class CLayout {
 public:
  // `class_hashes` is the chain from the root class to the described one; it must outlive the
  // layout (layouts are static objects, so are their chains).
  constexpr CLayout(const char* name, const uint64_t* class_hashes, uint32_t depth)
      : name_(name), class_hashes_(class_hashes), depth_(depth) {}
  constexpr virtual ~CLayout() = default;
  CLayout(const CLayout&) = delete;
  CLayout& operator=(const CLayout&) = delete;

  const char* GetName() const { return name_; }
  // The described class's own hash: the last entry of the chain.
  uint64_t GetClassHash() const { return class_hashes_[depth_ - 1]; }
  // Writes the chain, root first.
  void GetClassHashes(uint64_t* out) const;
  uint32_t GetDepth() const { return depth_; }

 private:
  const char* name_;
  const uint64_t* class_hashes_;
  uint32_t depth_;
};

}  // namespace tsr::il
