#pragma once
// LightSourceVisualizationComponent: what one entity's light gizmo holds of its own (size,
// colour, light value, cone) beside the shared gizmo object every light shows
// (LightSourceVisualizationObject). Its descriptor, registered as "LightSourceVisualizationObject",
// makes the shared object's component data for the source's material and installs the
// component on the entity.
//
//   RefPtr<VObjectComponentData> data = gizmo_class->GetComponentData(source);
//   EntityComponent* c = gizmo_class->CreateComponent(source, nullptr, {entity});

#include <cstdint>

#include "system/core/ref_count.h"
#include "visual/objects/vobject_component.h"
#include "visual/objects/vobject_component_class.h"

namespace tsr {

class BaseContainer;

// Component flag: the gizmo's brightness and size follow the entity's colour.
inline constexpr uint32_t kGizmoModulatedByEntityColour = 0x200;
// Flags every gizmo component adds to its data's.
inline constexpr uint32_t kGizmoComponentFlags = 0x380B;

class LightSourceVisualizationComponent : public VObjectComponent {
  TSR_TYPED_ITEM(LightSourceVisualizationComponent, VObjectComponent);

 public:
  LightSourceVisualizationComponent(RefPtr<VObject> object, RefPtr<VObjectComponentData> data);

  // Copies the source's "Size", "Color", "LV" and "ConeAngle" (inherited values and class
  // defaults included); nothing without a source.
  void ApplyProperties(const BaseContainer* source);

  // The gizmo's box, an edge of `size`, centred on the entity; its rotation does not count.
  Aabb GetWorldBounds(const Entity* entity, const Matrix34& world, uint32_t flags) const override;
  Aabb GetLocalBoundsAt(const Entity* entity, const Matrix34& world, uint32_t flags) const override;
  // The entity's own box: the core of the gizmo, 0.3 of its edge.
  void GetLocalBounds(Aabb& out) const override;
  // A visible gizmo takes one use of its material.
  void AddMaterialUse(bool take, Entity* entity) override;

  float GetGizmoSize() const { return size_; }
  // Packed 0xAARRGGBB.
  uint32_t GetColour() const { return colour_; }
  float GetLightValue() const { return light_value_; }
  float GetConeCos() const { return cone_cos_; }

 private:
  float size_ = 0.1f;
  uint32_t colour_ = 0xFFFFFFFFu;
  float light_value_ = 0.0f;
  float cone_cos_ = -1.0f;
};

class LightSourceVisualizationComponentClass : public VObjectComponentClass {
  TSR_TYPED_ITEM(LightSourceVisualizationComponentClass, VObjectComponentClass);

 public:
  inline static uint32_t material_index = 0;
  inline static uint32_t size_index = 0;
  inline static uint32_t color_index = 0;
  inline static uint32_t lv_index = 0;
  inline static uint32_t cone_angle_index = 0;

  // Registered as "LightSourceVisualizationObject", shown under "Engine".
  LightSourceVisualizationComponentClass();

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  // The shared gizmo's data for the source's "Material" (the default light material when it is
  // not set or empty) and its properties; null when the gizmo cannot be made.
  RefPtr<VObjectComponentData> GetComponentData(const BaseContainer* source) const;
  // Installs a gizmo component made from the source's data on the context's entity and gives it
  // the source's properties. Null without data or entity.
  EntityComponent* CreateComponent(BaseContainer* source, ManagedInstance* prefab_data,
                                   const EntityComponentCreateContext& context) override;
};

// The material a gizmo shows when its source names none.
inline constexpr const char* kDefaultLightSourceMaterial =
    "{9952C870DF8B47D4}system/materials/lightSourceDefault.tmat";

}  // namespace tsr
