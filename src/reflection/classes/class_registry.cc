/*
 * Keeps class descriptors in a list, for lookup by index and hash, and in a name index beside it.
 * Lookups return plain pointers that are used after the lock is dropped, so a descriptor has to
 * outlive its users. The factory search at the end takes no lock.
 */
#include "reflection/classes/class_registry.h"

#include "reflection/classes/base_class.h"

namespace tsr {

void ClassRegistry::AddClass(BaseClass* descriptor) {
  if (descriptor == nullptr) return;  // a registrator whose CreateClass got no memory
  // One hold of the lock covers both inserts, so a lookup cannot meet a descriptor that is only in
  // the list.
  CriticalSectionGuard guard(lock_);
  descriptors_.Push(descriptor);
  name_index_.Insert(descriptor->GetName(), descriptor);
}

BaseClass* ClassRegistry::FindByClassHash(uint64_t hash) {
  CriticalSectionGuard guard(lock_);
  for (BaseClass* descriptor : descriptors_) {
    if (descriptor->GetTypeKey() == hash) return descriptor;
  }
  return nullptr;
}

BaseClass* ClassRegistry::FindByName(const char* name) {
  CriticalSectionGuard guard(lock_);
  BaseClass* const* found = name_index_.Get(name);
  return found ? *found : nullptr;
}

BaseClass* ClassRegistry::FindBaseClass(const char* name) {
  // FindByName takes and drops the lock itself; IsA runs outside it.
  BaseClass* found = FindByName(name);
  return found != nullptr && found->IsA(BaseClass::kClassHash) ? found : nullptr;
}

uint32_t ClassRegistry::GetCount() {
  CriticalSectionGuard guard(lock_);
  return descriptors_.Count();
}

BaseClass* ClassRegistry::GetClass(uint32_t index) {
  CriticalSectionGuard guard(lock_);
  return index < descriptors_.Count() ? descriptors_[index] : nullptr;
}

void* CreateClassByName(const GenericArray<NamedFactoryItem>& factories, const char* name) {
  for (const NamedFactoryItem& item : factories) {
    const char* factory_name = nullptr;
    if (TextKeysEqual(*item.factory->GetName(&factory_name), name)) {
      return item.factory->Create();
    }
  }
  return nullptr;
}

}  // namespace tsr
