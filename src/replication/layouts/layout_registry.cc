/*
 * Maps class hashes to layouts and script classes to their entries, and builds composed layouts
 * from both on demand. A request takes the item's class chain, finds the most derived registered
 * class, then looks for a script class with an entry. The result is composed once and cached, in
 * the script entry if there is one and otherwise beside the native layout. One lock guards the
 * tables and the caches, and the private helpers rely on the caller holding it.
 */
#include "replication/layouts/layout_registry.h"

#include "replication/layouts/layout.h"
#include "script/instances/instance.h"
#include "script/types/script_class.h"
#include "system/core/base_item.h"

namespace tsr {

bool LayoutRegistry::Register(il::CLayout* layout) {
  if (layout == nullptr) return false;
  CriticalSectionGuard guard(lock_);
  if (!by_class_hash_.Insert(layout->GetClassHash(), static_cast<uint32_t>(layouts_.size()))) {
    return false;
  }
  // The entry starts without a composed layout; the first GetComposedLayout call that needs it
  // fills it in.
  layouts_.push_back({layout, nullptr});
  return true;
}

il::CLayout* LayoutRegistry::FindLayout(uint64_t class_hash) const {
  CriticalSectionGuard guard(lock_);
  const uint32_t* index = by_class_hash_.Get(class_hash);
  return index != nullptr ? layouts_[*index].layout : nullptr;
}

uint32_t LayoutRegistry::Count() const {
  CriticalSectionGuard guard(lock_);
  return static_cast<uint32_t>(layouts_.size());
}

il::CLayout* LayoutRegistry::LayoutAt(uint32_t index) const {
  CriticalSectionGuard guard(lock_);
  return index < layouts_.size() ? layouts_[index].layout : nullptr;
}

il::ScriptClassEntry* LayoutRegistry::AddScriptClass(const Class* script_class) {
  CriticalSectionGuard guard(lock_);
  // Asking again for the same class returns the existing entry, with whatever records it already
  // holds.
  auto& slot = script_classes_[script_class];
  if (!slot) slot = std::make_unique<il::ScriptClassEntry>();
  return slot.get();
}

void LayoutRegistry::RemoveScriptClass(const Class* script_class) {
  CriticalSectionGuard guard(lock_);
  // This also destroys the entry's cached composed layout, so pointers to either must no longer be
  // used.
  script_classes_.erase(script_class);
}

// Walks from the class toward its bases, so a script class without an entry gets that of its
// nearest base that has one.
il::ScriptClassEntry* LayoutRegistry::FindScriptClassEntry(const Class* script_class) const {
  CriticalSectionGuard guard(lock_);
  for (const Class* c = script_class; c != nullptr; c = c->GetBaseClass()) {
    auto found = script_classes_.find(c);
    if (found != script_classes_.end()) return found->second.get();
  }
  return nullptr;
}

// Returns the position in layouts_ and sets chain_index to the matching place in the chain, or
// returns -1 and leaves chain_index alone. At depth 3 it tries chain[2], then chain[1]; at depth 1
// there is nothing to try.
int64_t LayoutRegistry::FindMostDerived(const uint64_t* chain, uint32_t depth,
                                        uint32_t* chain_index) const {
  // From the most derived toward the root, the root itself excluded.
  for (uint32_t i = depth; i-- > 1;) {
    if (const uint32_t* index = by_class_hash_.Get(chain[i])) {
      *chain_index = i;
      return *index;
    }
  }
  return -1;
}

const il::ComposedLayout* LayoutRegistry::GetComposedLayout(BaseItem* item) {
  if (item == nullptr) return nullptr;
  const uint32_t depth = item->GetDepth();
  // Checked before the hashes are written, because the chain array below has a fixed size.
  if (depth == 0 || depth > il::kMaxClassChainDepth) return nullptr;
  uint64_t chain[il::kMaxClassChainDepth];
  item->GetClassHashes(chain);

  CriticalSectionGuard guard(lock_);
  uint32_t found_at = 0;
  const int64_t position = FindMostDerived(chain, depth, &found_at);
  if (position < 0) return nullptr;
  // The reference stays valid because the held lock keeps Register from growing the array.
  Entry& entry = layouts_[static_cast<size_t>(position)];

  Instance* script_instance = entry.layout->functions().script_instance(item);
  const Class* script_class = nullptr;
  il::ScriptClassEntry* script_entry = nullptr;
  if (script_instance != nullptr) {
    // The same walk as FindScriptClassEntry, which takes the lock itself and does not tell which
    // class matched; Compose needs that class.
    for (const Class* c = script_instance->GetClass(); c != nullptr; c = c->GetBaseClass()) {
      auto found = script_classes_.find(c);
      if (found != script_classes_.end()) {
        script_class = c;
        script_entry = found->second.get();
        break;
      }
    }
  }
  // Items share a cached layout when they resolve to the same script entry or, without one, to the
  // same native layout. An unregistered class derived from RplConnection thus uses the
  // RplConnection entry.
  std::unique_ptr<il::ComposedLayout>& cache =
      script_entry != nullptr ? script_entry->composed : entry.composed;
  if (!cache) {
    cache = Compose(item, chain, found_at, script_instance, script_class);
    if (script_entry != nullptr) {
      cache->script_class = script_entry;
      cache->script_key = script_entry->key;
    }
  }
  // The pointer is used after the lock is released. Growth of the array moves only the owning
  // pointer, not the composed layout it refers to.
  return cache.get();
}

std::unique_ptr<il::ComposedLayout> LayoutRegistry::Compose(BaseItem* item, const uint64_t* chain,
                                                            uint32_t found_at,
                                                            Instance* script_instance,
                                                            const Class* script_class) {
  auto composed = std::make_unique<il::ComposedLayout>();
  const auto item_address = reinterpret_cast<intptr_t>(item);
  il::CLayout* native = nullptr;
  // Goes from the root side to the derived side, so among equal order keys inherited members come
  // first. The class at found_at is known to be registered, so native is set by the end of the
  // loop.
  for (uint32_t i = 1; i <= found_at; ++i) {
    const uint32_t* index = by_class_hash_.Get(chain[i]);
    if (index == nullptr) continue;
    il::CLayout* layout = layouts_[*index].layout;
    // Measured on the item that caused the composition but reused for later ones, so the cast must
    // give the same distance for each item sharing the layout.
    const int64_t base_offset =
        reinterpret_cast<intptr_t>(layout->functions().base_cast(item)) - item_address;
    composed->AddMembers(layout->members(), base_offset);
    composed->AddRpcs(layout->rpcs(), base_offset);
    native = layout;
  }
  if (script_class != nullptr) {
    // The same holds here: the script instance must lie at a fixed distance from its item.
    const int64_t script_offset = reinterpret_cast<intptr_t>(script_instance) - item_address;
    // The script class's own records, then its bases' that the map holds.
    for (const Class* c = script_class; c != nullptr; c = c->GetBaseClass()) {
      auto found = script_classes_.find(c);
      if (found == script_classes_.end()) continue;
      composed->AddMembers(found->second->members, script_offset);
      composed->AddRpcs(found->second->rpcs, script_offset);
    }
    composed->name = script_class->name != nullptr ? script_class->name : "";
  } else {
    composed->name = native->GetName();
  }
  composed->native_layout = native;
  composed->class_hash = native->GetClassHash();
  return composed;
}

LayoutRegistry& GetLayoutRegistry() {
  // Being local to the function, the registry is constructed by the first call, even when that
  // call comes from a layout's constructor during static initialization.
  static LayoutRegistry registry;
  return registry;
}

}  // namespace tsr
