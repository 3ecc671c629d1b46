#pragma once
// The process-wide registry of replication layouts: the layouts in registration order, a map
// from class hash to their position, so one class has one layout whatever order the static
// registrations run in, and the script-class map the transport fills for script classes that
// add members or RPCs to a native item class. It composes and keeps the layout of each item
// class on first request.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "replication/layouts/composed_layout.h"
#include "replication/layouts/layout_records.h"
#include "system/containers/hash_map.h"
#include "system/threads/critical_section.h"

namespace tsr {

class BaseItem;
class Class;
class Instance;

namespace il {
class CLayout;

// Longest class-hash chain an item may give; deeper chains get no layout.
inline constexpr uint32_t kMaxClassChainDepth = 64;

// What a script class adds to the native item class it derives from.
struct ScriptClassEntry {
  ScriptClassEntry() = default;
  ~ScriptClassEntry() { DeleteOwnedObjects(members, rpcs); }
  ScriptClassEntry(const ScriptClassEntry&) = delete;
  ScriptClassEntry& operator=(const ScriptClassEntry&) = delete;

  // The item a script instance of the class is; null when it is none.
  BaseItem* (*cast)(Instance* instance) = nullptr;
  std::vector<MemberRecord> members;
  std::vector<RpcRecord> rpcs;
  uint32_t key = 0;
  std::unique_ptr<ComposedLayout> composed;
};

}  // namespace il

class LayoutRegistry {
 public:
  LayoutRegistry() = default;
  LayoutRegistry(const LayoutRegistry&) = delete;
  LayoutRegistry& operator=(const LayoutRegistry&) = delete;

  // Adds the layout unless one for its class hash is registered; true when added. Layouts
  // register from static initializers, possibly on several threads.
  bool Register(il::CLayout* layout);
  // The layout registered for the class hash, or null.
  il::CLayout* FindLayout(uint64_t class_hash) const;
  uint32_t Count() const;
  il::CLayout* LayoutAt(uint32_t index) const;

  // The layout of the item's class composed with its script class's records; null when no
  // class of its chain (the root excepted) has a layout. Built once, then reused.
  const il::ComposedLayout* GetComposedLayout(BaseItem* item);

  // The transport's entry for a script class; the registry owns it.
  il::ScriptClassEntry* AddScriptClass(const Class* script_class);
  // Drops the entry of a script class that is going away, with its composed layout; items
  // composed with it must be gone first.
  void RemoveScriptClass(const Class* script_class);
  // The entry of the class or of its nearest base that has one; null when none does.
  il::ScriptClassEntry* FindScriptClassEntry(const Class* script_class) const;

 private:
  struct Entry {
    il::CLayout* layout;
    std::unique_ptr<il::ComposedLayout> composed;
  };

  // The registry position of the most derived class of the chain with a layout, or -1.
  int64_t FindMostDerived(const uint64_t* chain, uint32_t depth, uint32_t* chain_index) const;
  std::unique_ptr<il::ComposedLayout> Compose(BaseItem* item, const uint64_t* chain,
                                              uint32_t found_at, Instance* script_instance,
                                              const Class* script_class);

  mutable CriticalSection lock_;
  std::vector<Entry> layouts_;
  HashMap<uint64_t, uint32_t> by_class_hash_;
  std::unordered_map<const Class*, std::unique_ptr<il::ScriptClassEntry>> script_classes_;
};

// Made on first use (thread-safe); lives until the process exits.
LayoutRegistry& GetLayoutRegistry();

}  // namespace tsr
