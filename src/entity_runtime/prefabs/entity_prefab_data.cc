/*
 * Builds, shares and tears down the component data that the users of one prefab base have in
 * common. AcquirePrefabData counts a user on the base; the step from 0 to 1 creates the object and
 * lets BuildComponentData fill its entries, while later users reach it through the base's plain
 * pointer. ReleaseUser hands that count back. An object sits either in native memory or in the
 * script VM's, and in_vm_memory_ decides how it is detached and freed.
 */
#include "entity_runtime/prefabs/entity_prefab_data.h"

#include <utility>

#include "entity/sources/entity_prefab_base.h"
#include "entity_runtime/components/entity_component_class.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/entities/entity_class.h"
#include "entity_runtime/prefabs/entity_prefab_data_class.h"
#include "script/binder/base_source_script_binder.h"
#include "script/instances/managed_alloc.h"
#include "script/types/script_class.h"

namespace tsr {

EntityPrefabData::EntityPrefabData(RefPtr<EntitySource> source) : source_(std::move(source)) {
  // Scripts can only be handed objects that carry a class.
  if (Class* type = GetLinkedEntityPrefabDataClass()) type->AttachInstance(this);
}

EntityPrefabData::EntityPrefabData(Class* type, RefPtr<EntitySource> source)
    : ManagedNativeInstance(type), source_(std::move(source)), in_vm_memory_(true) {}

EntityPrefabData::EntityPrefabData(const NativeConstruct& record)
    : EntityPrefabData(record.type,
                       RefPtr<EntitySource>(static_cast<EntitySource*>(record.native_arg))) {
  // The delegated constructor has already stored the source; with a null native_arg the binder is
  // not run.
  if (EntitySource* source = GetSource()) {
    BaseSourceScriptBinder::WriteToInstance(this, record.type, source);
  }
}

EntityPrefabData::~EntityPrefabData() {
  // The VM gives back the class reference of the objects placed in its memory itself.
  if (!in_vm_memory_) {
    if (Class* type = GetClass()) type->DetachInstance(this);
  }
  for (EntityComponentEntry& entry : entries_) {
    entry.prefab_data.Release();
    entry.source.Release();
  }
  entries_.FreeStorage();
  source_.Release();
}

void* EntityPrefabData::operator new(size_t size) noexcept {
  return ManagedAlloc(size);
}

void EntityPrefabData::operator delete(void* block) {
  ManagedFree(block);
}

void EntityPrefabData::Delete() {
  if (in_vm_memory_) {
    if (Class* type = GetClass()) type->DeleteInstance(this);
    return;
  }
  // Made natively (ManagedAlloc): the memory goes back the same way, whatever
  // script class the object was shown to scripts with.
  delete this;
}

void EntityPrefabData::DeleteObject() {
  if (in_vm_memory_) ManagedNativeInstance::DeleteObject();
}

ResourceName EntityPrefabData::GetPrefabName() const {
  return source_ ? source_->GetName() : ResourceName();
}

bool EntityPrefabData::BuildComponentData(EntitySource* prefab_source, BaseContainer* context,
                                          bool validate) {
  auto* entity_class = ItemCast<EntityClass>(prefab_source->GetClass());
  GenericArray<EntityComponentItem> items;
  if (entity_class != nullptr) {
    entity_class->CollectComponents(prefab_source, items, -1);
  } else {
    // A source whose class is no EntityClass has no class to refuse its list, so it also skips the
    // validation below.
    CollectComponentArray(prefab_source, items, -1);
  }
  // An empty list counts as success, so the caller records kBuilt. A refusal below comes before
  // the first push and leaves entries_ untouched.
  if (items.IsEmpty()) return true;
  if (validate && entity_class != nullptr &&
      !entity_class->ValidateComponents(prefab_source, prefab_source, items)) {
    return false;
  }
  entries_.Reserve(entries_.Count() + items.Count());
  const EntityComponentPrefabContext prefab_context{&items, prefab_source, context};
  for (const EntityComponentItem& item : items) {
    RefPtr<ManagedInstance> data;
    if (auto* component_class = ItemCast<EntityComponentClass>(item.source->GetClass())) {
      data.Reset(component_class->CreatePrefabData(item.source, &prefab_context));
    }
    // Pushed even when data stayed null, because parent_index counts positions. With items A, B, C
    // and C's parent_index 1, leaving out A would make index 1 mean C itself instead of B.
    entries_.Push(EntityComponentEntry{std::move(data), RefPtr<BaseContainer>(item.source),
                                       item.parent_index});
  }
  return true;
}

void EntityPrefabData::ReleaseUser() {
  if (auto* base = ItemCast<EntityPrefabBase>(source_.Get())) base->ReleaseUser();
}

RefPtr<EntityPrefabData> AcquirePrefabData(EntityPrefabBase* base, BaseContainer* context,
                                           Entity* entity) {
  RefPtr<EntityPrefabData> made;
  // fetch_add returns the count before the increment, so 0 picks out the user who has to make the
  // data.
  if (base->users.fetch_add(1, std::memory_order_acq_rel) == 0) {
    auto* entity_class = ItemCast<EntityClass>(base->GetClass());
    made = entity_class != nullptr
               ? entity_class->CreatePrefabData(base)
               : RefPtr<EntityPrefabData>(new EntityPrefabData(RefPtr<EntitySource>(base)));
    if (made && base->buildState != EntityPrefabBase::kBuildFailed) {
      // The first build validates; once the users have dropped to 0, the next one finds kBuilt and
      // rebuilds the entries unvalidated. After kBuildFailed this block is skipped and the data is
      // shared without entries.
      const bool validate = base->buildState == EntityPrefabBase::kNotBuilt;
      base->buildState = made->BuildComponentData(base, context, validate)
                             ? EntityPrefabBase::kBuilt
                             : EntityPrefabBase::kBuildFailed;
    }
    base->prefabData = made.Get();
  }
  // Takes a counted reference from the plain pointer; for the first user, `made` keeps the object
  // alive until then.
  RefPtr<EntityPrefabData> shared(base->prefabData);
  if (!shared) {
    // Nothing to share: this user never holds a count that a release would
    // give back.
    base->ReleaseUser();
    return shared;
  }
  if (entity != nullptr) entity->SetPrefabData(shared.Get());
  return shared;
}

}  // namespace tsr
