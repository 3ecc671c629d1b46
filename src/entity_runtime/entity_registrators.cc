// The static registrators of the entity component classes and of the prefab
// data's script classes, in one file so that they are constructed in the
// engine's start-up sequence (among equal orders the list keeps the last
// constructed first).
#include "entity_runtime/components/entity_component_class.h"
#include "entity_runtime/components/entity_hierarchy_component_class.h"
#include "entity_runtime/prefabs/entity_component_prefab_data_class.h"
#include "entity_runtime/prefabs/entity_prefab_data_class.h"
#include "reflection/classes/class_registrator.h"

namespace tsr {
namespace {

// The engine module class that owns the entity classes' group.
constexpr const char* kEntityModule = "EntityModule";

// The base descriptor registers under "EntityComponent", without icon and with
// its second editor flag cleared.
class EntityComponentClassBaseClassRegistrator final
    : public DescriptorRegistrator<EntityComponentClass> {
 public:
  EntityComponentClassBaseClassRegistrator() : DescriptorRegistrator(ClassHash(kEntityModule)) {}

  BaseClass* CreateClass() const override {
    BaseClass* descriptor = DescriptorRegistrator::CreateClass();
    if (descriptor == nullptr) return nullptr;
    auto* component = static_cast<EntityComponentClass*>(descriptor);
    component->SetIcon(nullptr);
    component->GetEditorInfo()->flags[1] = 0;
    return descriptor;
  }
};
EntityComponentClassBaseClassRegistrator g_EntityComponentClassBaseClassRegistrator;

// "Hierarchy" rather than the name its descriptor class would give.
class EntityHierarchyComponentClassBaseClassRegistrator final : public BaseClassRegistrator {
 public:
  EntityHierarchyComponentClassBaseClassRegistrator()
      : BaseClassRegistrator(ClassHash(kEntityModule), 3) {}

  BaseClass* CreateClass() const override {
    try {
      return new EntityHierarchyComponentClass("Hierarchy", nullptr);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  uint32_t GetOrder() const override { return 3; }
};
EntityHierarchyComponentClassBaseClassRegistrator
    g_EntityHierarchyComponentClassBaseClassRegistrator;

}  // namespace

// The script classes of the shared prefab data.
EntityPrefabDataClassRegistratorType EntityPrefabDataClassRegistrator("EntityPrefabData",
                                                                      EntityPrefabDataNatives());
EntityComponentPrefabDataClassRegistratorType EntityComponentPrefabDataClassRegistrator(
    "EntityComponentPrefabData");

}  // namespace tsr
