#pragma once
// A replication layout: the static description of one native class whose objects (items)
// replicate: its name, the class-hash chain (root first) that tells which layouts the class
// inherits, how to reach the item's parts, its replicated members and its RPCs. Layouts are
// static objects registered in the process-wide registry; the records they own go with them.

#include <cstdint>
#include <vector>

#include "replication/layouts/layout_records.h"

namespace tsr {
class BaseItem;
class Instance;
}  // namespace tsr

namespace tsr::il {

using PredicateFn = bool (*)();
using InstanceFn = BaseItem* (*)();
using CastFn = void* (*)(BaseItem* item);
using ScriptInstanceFn = Instance* (*)(BaseItem* item);
using UpCastFn = BaseItem* (*)(void* part);

inline void* IdentityCast(BaseItem* item) {
  return item;
}
inline BaseItem* IdentityUpCast(void* part) {
  return static_cast<BaseItem*>(part);
}
inline Instance* NoScriptInstance(BaseItem*) {
  return nullptr;
}

// The functions of a layout; the defaults are those of a class with no script side whose
// member offsets are from the item itself.
struct LayoutFunctions {
  PredicateFn first_predicate = nullptr;
  // Makes (or finds) the item a peer's packet refers to.
  InstanceFn instance = nullptr;
  PredicateFn second_predicate = nullptr;
  CastFn casts[2] = {IdentityCast, IdentityCast};
  // The item part this layout's member offsets are relative to.
  CastFn base_cast = IdentityCast;
  ScriptInstanceFn script_instance = NoScriptInstance;
  UpCastFn up_cast = IdentityUpCast;
};

class CLayout {
 public:
  // `class_hashes` is the chain from the root class to the described one; it must outlive the
  // layout (layouts are static objects, so are their chains).
  constexpr CLayout(const char* name, const uint64_t* class_hashes, uint32_t depth,
                    const LayoutFunctions& functions = {})
      : name_(name), class_hashes_(class_hashes), depth_(depth), functions_(functions) {}
  constexpr virtual ~CLayout() {
    if (!members_.empty() || !rpcs_.empty()) DeleteOwnedObjects(members_, rpcs_);
  }
  CLayout(const CLayout&) = delete;
  CLayout& operator=(const CLayout&) = delete;

  const char* GetName() const { return name_; }
  // The described class's own hash: the last entry of the chain.
  uint64_t GetClassHash() const { return class_hashes_[depth_ - 1]; }
  // Writes the chain, root first.
  void GetClassHashes(uint64_t* out) const;
  uint32_t GetDepth() const { return depth_; }
  const LayoutFunctions& functions() const { return functions_; }

  const std::vector<MemberRecord>& members() const { return members_; }
  const std::vector<RpcRecord>& rpcs() const { return rpcs_; }

 protected:
  // Filled by the constructor of a layout; the layout owns what the records point at.
  std::vector<MemberRecord> members_;
  std::vector<RpcRecord> rpcs_;

 private:
  const char* name_;
  const uint64_t* class_hashes_;
  uint32_t depth_;
  LayoutFunctions functions_;
};

}  // namespace tsr::il
