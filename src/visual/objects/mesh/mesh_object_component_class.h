#pragma once
// MeshObjectComponentClass: the descriptor of the component that shows a model ("MeshObject").
// It declares the mesh properties, makes the component data of a component source (the model of
// its "Object", its "Materials" assignments remapped onto the model's slots, the mesh flags), and
// makes the component by setting the entity's visual object.

#include <cstdint>

#include "system/core/ref_count.h"
#include "visual/objects/vobject_component_class.h"

namespace tsr {

class VObjectComponentData;

class MeshObjectComponentClass : public VObjectComponentClass {
  TSR_TYPED_ITEM(MeshObjectComponentClass, VObjectComponentClass);

 public:
  inline static uint32_t cast_shadow_index = 0;
  inline static uint32_t inherit_skeleton_index = 0;
  inline static uint32_t cast_far_shadow_index = 0;
  inline static uint32_t pixel_size_filter_index = 0;
  inline static uint32_t rain_occluder_index = 0;
  inline static uint32_t wetness_occluder_index = 0;
  inline static uint32_t wetness_adder_index = 0;
  inline static uint32_t object_heightmap_bias_index = 0;
  inline static uint32_t object_heightmap_trace_bias_index = 0;
  inline static uint32_t receive_light_index = 0;
  inline static uint32_t clutter_occluder_index = 0;
  inline static uint32_t clutter_occluder_clip_plane_index = 0;

  // Registered as "MeshObject", shown under "Engine".
  MeshObjectComponentClass();

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // The shared data of the model the source's "Object" names, with its "Materials" remapped
  // (a source material no slot has is logged) and its properties read; null without an object
  // or when the model does not load.
  RefPtr<VObjectComponentData> CreateComponentData(const BaseContainer* source) const;
  // Sets the entity's visual object from the component data; the entity keeps the component in
  // its visual slot. Null when there is no data.
  EntityComponent* CreateComponent(BaseContainer* source, ManagedInstance* prefab_data,
                                   const EntityComponentCreateContext& context) override;
  // False while the model the source names is still loading.
  bool CanCreate(const BaseContainer* source) const;
};

}  // namespace tsr
