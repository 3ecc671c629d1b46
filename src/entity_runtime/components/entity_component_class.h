#pragma once
// EntityComponentClass: the descriptor base of entity component types. It
// declares "Enabled", makes the component sources, and through its derived
// classes the per-prefab data and the components themselves. It shows
// components in the editor under a category, with a description and an icon.

#include <cstdint>

#include "reflection/classes/base_class.h"
#include "system/containers/generic_array.h"
#include "system/core/base_item.h"

namespace tsr {

class BaseContainer;
class Entity;
class EntityComponent;
class EntityComponentContainer;
class ManagedInstance;
class ResourceName;
struct EntityComponentEntry;
struct EntityComponentPrefabContext;
struct EntitySpawnParams;

// What CreateComponent is given; the entity runtime fills it in.
struct EntityComponentCreateContext {
  // The prefab's component entries; the one being made is entries[entry_index].
  const EntityComponentEntry* entries = nullptr;
  uint32_t entry_count = 0;
  const EntitySpawnParams* spawn_params = nullptr;
  Entity* entity = nullptr;
  // The entity, or the component of the entry's parent entry.
  EntityComponentContainer* parent_container = nullptr;
  uint32_t entry_index = 0;
};

class EntityComponentClass : public BaseClass {
  TSR_TYPED_ITEM(EntityComponentClass, BaseClass);

 public:
  static constexpr const char* kDefaultIcon = ":/Forgedesk/WorldEditor/Entity/componentEngine.png";
  // The index of "Enabled" among the declarations.
  inline static uint32_t enabled_index = 0;

  // Shown with the default component icon.
  EntityComponentClass(const char* name, BaseClass* parent);

  void ResetEditorInfo() override;
  // An EntityComponentSource of this class.
  RefPtr<BaseContainer> CreateContainer(const ResourceName& name) override;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // Per-prefab data of a component source; none in the base.
  virtual ManagedInstance* CreatePrefabData(BaseContainer* source,
                                            const EntityComponentPrefabContext* context) {
    return nullptr;
  }
  // The component made from the source, added by the class to its container;
  // none in the base.
  virtual EntityComponent* CreateComponent(BaseContainer* source, ManagedInstance* prefab_data,
                                           const EntityComponentCreateContext& context) {
    return nullptr;
  }
  // Whether the class works with components of the given descriptor.
  virtual bool MatchesClass(const BaseClass* descriptor) const { return false; }
  // The classes of which an entity holds at most one component together with
  // this one.
  virtual GenericArray<uint64_t> GetExclusiveClassKeys() const { return {}; }
  // False when the source's class is one of the exclusive classes.
  bool IsCompatibleWith(const BaseContainer* source) const;

  // Store the text, interned, into the editor information.
  void SetCategory(const char* category);
  void SetDescription(const char* description);
  void SetIcon(const char* icon_path);

  // VariableCategories::SetCategory stays reachable beside the editor setter.
  using VariableCategories::SetCategory;

  uint32_t GetClassValue(uint32_t i) const { return class_values_[i]; }
  void SetClassValue(uint32_t i, uint32_t value) { class_values_[i] = value; }

 private:
  // Two 32-bit class values that derived component classes may set.
  uint32_t class_values_[2] = {0, 0};
  uint8_t component_editor_flag_ = 0;
};

}  // namespace tsr
