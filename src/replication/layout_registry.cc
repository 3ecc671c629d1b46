/*
 * Keeps layouts in an array, with a map from class hash to array position, and takes the same lock
 * in each method.
 */
#include "replication/layout_registry.h"

#include "replication/layout.h"

namespace tsr {

bool LayoutRegistry::Register(il::CLayout* layout) {
  if (layout == nullptr) return false;
  CriticalSectionGuard guard(lock_);
  // The count before the push is the slot the layout will get. A duplicate hash stops here, before
  // the array changes.
  if (!by_class_hash_.Insert(layout->GetClassHash(), layouts_.Count())) return false;
  layouts_.Push(layout);
  return true;
}

il::CLayout* LayoutRegistry::FindLayout(uint64_t class_hash) const {
  CriticalSectionGuard guard(lock_);
  const uint32_t* index = by_class_hash_.Get(class_hash);
  return index != nullptr ? layouts_[*index] : nullptr;
}

uint32_t LayoutRegistry::Count() const {
  CriticalSectionGuard guard(lock_);
  return layouts_.Count();
}

il::CLayout* LayoutRegistry::LayoutAt(uint32_t index) const {
  CriticalSectionGuard guard(lock_);
  return index < layouts_.Count() ? layouts_[index] : nullptr;
}

LayoutRegistry& GetLayoutRegistry() {
  static LayoutRegistry registry;
  return registry;
}

}  // namespace tsr
