#pragma once
// PhysicsMaterial: the data of one physics material resource (friction, restitution, single
// sidedness) and the run-time record that shapes carry for it.
//
//   RefPtr<PhysicsMaterial> material = LoadPhysicsMaterialResource(name);
//   shape_user_value = material->GetRecord();

#include <cstddef>
#include <cstdint>

#include "config/support/global_allocator_descriptor.h"
#include "physics/materials/physics_material_record.h"
#include "reflection/classes/base_class.h"
#include "reflection/containers/base_source.h"
#include "system/core/ref_count.h"

namespace tsr {

class PhysicsMaterial : public BaseSource {
  TSR_TYPED_ITEM(PhysicsMaterial, BaseSource);

 public:
  PhysicsMaterial(BaseClass* material_class, const ResourceName& name);

  // The record with the current Friction and Restitution values; its address never changes.
  PhysicsMaterialRecord* GetRecord();
  // Refuses a list naming a material that inherits from this one, or a surface that holds it:
  // either would make this material its own ancestor.
  bool CanInheritFrom(BaseContainer* const* containers, uint32_t count) const override;
  // Same class, name, values and ancestor.
  RefPtr<PhysicsMaterial> CloneMaterial() const;

  static void* operator new(size_t size);
  static void operator delete(void* block);

 private:
  PhysicsMaterialRecord record_;
};

class PhysicsMaterialClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(PhysicsMaterialClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  RefPtr<BaseContainer> CreateContainer(const ResourceName& name) override;
  void OnObjectLoaded(ContainerSerializeInput& adapter, BaseContainer* container,
                      BaseContainer* parent) const override;

  // A descriptor of this class kept for the process, for materials made outside a class
  // registry (the default material).
  static PhysicsMaterialClass* Standalone();

  inline static uint32_t single_sided_index = kNotFound;
  inline static uint32_t friction_index = kNotFound;
  inline static uint32_t restitution_index = kNotFound;
};

// The material a surface copies when the one it names does not load. The physics settings in
// use hand it out; they sit above the materials, so the materials reach them only through this
// interface, which the settings object implements and installs itself as.
class PhysicsMaterialDefaults {
 public:
  virtual ~PhysicsMaterialDefaults() = default;
  virtual PhysicsMaterial* GetDefaultPhysicsMaterial() const = 0;

  // The defaults of the physics settings in use; null while none are.
  static const PhysicsMaterialDefaults* Current();

 protected:
  // For the settings object alone (PhysicsSettings::Set), which reads the slot back as itself.
  // Returns the previous one.
  static const PhysicsMaterialDefaults* Install(const PhysicsMaterialDefaults* defaults);
};

// The loaded resource of that name; null for an empty name or a failed load. Loads go through
// the resource manager, which keeps them to the data roots.
RefPtr<SharedItem> LoadPhysicsResourceItem(const ResourceName& name);

// The same when the resource is a T (a physics material, surface properties); null for another
// kind of resource.
template <class T>
RefPtr<T> LoadPhysicsResource(const ResourceName& name) {
  RefPtr<SharedItem> loaded = LoadPhysicsResourceItem(name);
  return RefPtr<T>(ItemCast<T>(loaded.Get()));
}

RefPtr<PhysicsMaterial> LoadPhysicsMaterialResource(const ResourceName& name);

// False for a null name or an empty path: nothing to ask the resource manager for.
bool HasResourcePath(const ResourceName& name);

// The material the settings hand out when a surface names none; lives as long as the process.
PhysicsMaterial* GetProcessDefaultPhysicsMaterial();

}  // namespace tsr
