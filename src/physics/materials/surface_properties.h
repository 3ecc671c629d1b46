#pragma once
// SurfaceProperties: the surface a geometry is made of, naming one physics material. Once
// loaded it holds that material, or its own copy of the default one when the name is empty or
// does not load. Traces report the surface they hit.

#include <cstddef>
#include <cstdint>

#include "config/support/global_allocator_descriptor.h"
#include "physics/materials/physics_material.h"
#include "reflection/classes/base_class.h"
#include "reflection/containers/base_source.h"
#include "system/core/disable_copy.h"
#include "system/core/ref_count.h"

namespace tsr {

class SurfaceProperties;
SurfaceProperties* GetProcessDefaultSurfaceProperties();

class SurfaceProperties : public BaseSource, private CDisableCopyMove {
  TSR_TYPED_ITEM(SurfaceProperties, BaseSource);

 public:
  SurfaceProperties(BaseClass* surface_class, const ResourceName& name);
  ~SurfaceProperties() override;

  // No reference added.
  PhysicsMaterial* GetPhysicsMaterial() const { return material_.Get(); }
  // Resolves the material from the "Physics material" value (see the class comment).
  void ResolvePhysicsMaterial();
  // The path of the resource name.
  const char* GetPath() const;

  static void* operator new(size_t size);
  static void operator delete(void* block);

 private:
  friend SurfaceProperties* GetProcessDefaultSurfaceProperties();
  void TakeMaterial(RefPtr<PhysicsMaterial> material);

  RefPtr<PhysicsMaterial> material_;
};

class SurfacePropertiesClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(SurfacePropertiesClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  RefPtr<BaseContainer> CreateContainer(const ResourceName& name) override;
  void OnObjectLoaded(ContainerSerializeInput& adapter, BaseContainer* container,
                      BaseContainer* parent) const override;

  static SurfacePropertiesClass* Standalone();

  inline static uint32_t physics_material_index = kNotFound;
};

RefPtr<SurfaceProperties> LoadSurfacePropertiesResource(const ResourceName& name);

// The surface of hits and geometries that name none. Made on first use and never destroyed, so
// a caller may drop the reference and keep the pointer.
SurfaceProperties* GetProcessDefaultSurfaceProperties();

}  // namespace tsr
