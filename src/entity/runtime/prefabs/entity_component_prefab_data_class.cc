/*
 * Lets the script system create and describe EntityComponentPrefabData instances. The registrator
 * hands its base two file-level class pointers and makes the class on request; native code then
 * gets the linked one through the getter. An instance is constructed in memory the caller supplies
 * and, when a source comes with it, filled from that source. A class that is destroyed clears
 * whichever pointers still name it.
 */
#include "entity/runtime/prefabs/entity_component_prefab_data_class.h"

#include <new>

#include "entity/runtime/prefabs/entity_component_prefab_data.h"
#include "reflection/base_container.h"
#include "script/binder/base_source_script_binder.h"
#include "script/context/script_context.h"
#include "system/core/base_item.h"

namespace tsr {
namespace {

Class* g_declared_component_data = nullptr;
Class* g_linked_component_data = nullptr;

}  // namespace

EntityComponentPrefabDataClass::EntityComponentPrefabDataClass(ScriptContext* context,
                                                               const char* class_name,
                                                               uint32_t native_size, Class* base)
    : ManagedClass(context, class_name, native_size, base) {}

// Classes made by CreateTemplatedClass run this destructor too, so each pointer is compared with
// this first: the end of a derived class must leave the registered one in place.
EntityComponentPrefabDataClass::~EntityComponentPrefabDataClass() {
  if (g_linked_component_data == this) g_linked_component_data = nullptr;
  if (g_declared_component_data == this) g_declared_component_data = nullptr;
}

Instance* EntityComponentPrefabDataClass::ConstructNative(const NativeConstruct& record) {
  auto* data = ::new (record.memory) EntityComponentPrefabData(record.type);
  // The cast from void* adjusts nothing, so the caller must have passed a BaseContainer pointer.
  // The copy comes after the placement new because it writes into the constructed object.
  if (auto* source = static_cast<BaseContainer*>(record.native_arg)) {
    BaseSourceScriptBinder::WriteToInstance(data, record.type, source);
  }
  return data;
}

uint32_t EntityComponentPrefabDataClass::GetNativeTypeKeys(uint32_t* keys) const {
  keys[0] = BaseItem::kClassHash;
  keys[1] = EntityComponentPrefabData::kClassHash;
  return 2;
}

Class* EntityComponentPrefabDataClass::CreateTemplatedClass(ScriptContext* owner,
                                                            const char* class_name,
                                                            uint32_t flags) {
  auto* created =
      new (std::nothrow) EntityComponentPrefabDataClass(owner, class_name, nativeSize, this);
  // The allocation may yield null, which is passed on to the caller; the flags are added to those
  // the constructor set.
  if (created != nullptr) created->typeFlags |= flags;
  return created;
}

EntityComponentPrefabDataClassRegistratorType::EntityComponentPrefabDataClassRegistratorType(
    ScriptRegistrator** list)
    : ClassRegistrator("EntityComponentPrefabData", &g_declared_component_data,
                       &g_linked_component_data, ClassLinkForm::kVerify, 1, list) {}

Class* EntityComponentPrefabDataClassRegistratorType::CreateClass(ScriptContext* context) {
  Class* base = context->root->managedRootClass;
  return new (std::nothrow)
      EntityComponentPrefabDataClass(context, class_name(), sizeof(EntityComponentPrefabData),
                                     base != nullptr ? base : GetManagedRootClass());
}

Class* GetLinkedEntityComponentPrefabDataClass() {
  return g_linked_component_data;
}

}  // namespace tsr
