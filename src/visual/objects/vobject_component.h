#pragma once
// VObjectComponent: the entity component that shows a visual object on an entity. The entity
// keeps it in its visual slot; a visual object makes it for one entity from the component data it
// is given (VObject::CreateEntityComponent). It holds counted references to the object and the
// data, the camera mask, the LOD choice and the render flags; a component that took a use of the
// data's materials gives it back when it goes. The base shows the object's bounds and has no
// pivots and no hits; mesh components (mesh_object_component.h) add the rest.
//
//   RefPtr<VObjectComponentData> data = object->GetComponentData({}, nullptr);
//   std::unique_ptr<VObjectComponent> visual = object->CreateEntityComponent(entity, data, 0);
//   visual->SetFixedLOD(0);

#include <cstdint>
#include <memory>

#include "entity_runtime/components/entity_visual.h"
#include "entity_runtime/entities/entity.h"
#include "system/core/ref_count.h"
#include "system/math/math_types.h"
#include "visual/objects/vobject.h"
#include "visual/objects/vobject_component_data.h"

namespace tsr {

class Texture;

// Component flags the base knows; derived components add their own.
// The component holds a use of its data's materials.
inline constexpr uint32_t kComponentHoldsMaterialUse = 0x80000000u;
// A material of the data asks for raised bounds.
inline constexpr uint32_t kComponentRaisedBounds = 0x10000;
// The LOD byte that leaves the choice to the model's drawing.
inline constexpr uint8_t kAutomaticLOD = 255;

class VObjectComponent : public EntityVisual {
  TSR_TYPED_ITEM(VObjectComponent, EntityComponent);

 public:
  // Takes the data's flags. `data` may be null (the component then shows the object alone).
  VObjectComponent(RefPtr<VObject> object, RefPtr<VObjectComponentData> data);
  // Gives back a use of the materials it holds, then the data and the object.
  ~VObjectComponent() override;

  // Called once when the component enters the slot (`origin` null): a visible entity makes the
  // component take its use of the materials.
  void Update(Entity* entity, const Matrix34* origin, bool inner) override;
  // Told when the entity's VISIBLE flag changes; becoming visible takes the use of the materials.
  void SetVisible(bool visible, Entity* entity) override;
  using EntityVisual::SetVisible;
  bool IsVisible() const override { return visible_; }

  // The bounds of the data's object; the zero box without one.
  void GetLocalBounds(Aabb& out) const override;
  // The object's box placed by `world`; with kComponentRaisedBounds the box reaches at least up
  // to x = 0, z = 0 and 1.5 above its top. `flags` are the caller's (see the mesh components).
  Aabb GetWorldBounds(const Entity* entity, const Matrix34& world, uint32_t flags) const override;
  // GetWorldBounds for the same transform, taken back by its inverse.
  virtual Aabb GetLocalBoundsAt(const Entity* entity, const Matrix34& world, uint32_t flags) const;
  // Pivots are bones: the base has none.
  bool GetPivotTransform(const Entity* entity, uint32_t pivot, Matrix34& out) const override {
    return false;
  }
  // The base is never hit.
  bool TraceAgainst(const Entity* entity, const VisualTrace& trace, TraceLineResult& hit,
                    uint32_t extra) override {
    return false;
  }

  // Takes (when `take`) a use of the data's materials; the base takes none (mesh components do).
  virtual void AddMaterialUse(bool take, Entity* entity) {}
  // Rebuilds the bone matrices of an animated component; nothing in the base.
  virtual void UpdatePose(Entity* entity) {}
  // The texture of an attached render target, or null; mesh components hold one.
  virtual Texture* GetRenderTexture() { return nullptr; }
  // The model-space transform of the bone with name hash `bone`; false in the base.
  virtual bool GetBoneTransform(const Entity* entity, uint32_t bone, Matrix34& out) const {
    return false;
  }
  // 1 for components without an animation of their own (the animated mesh component answers 0).
  virtual int32_t Animate(Entity* entity, float phase, uint32_t flags) { return 1; }

  // The previous mask; stores the new one only when it differs.
  uint32_t SetCameraMask(uint32_t mask);
  uint32_t GetCameraMask() const { return camera_mask_; }
  // All three LOD bytes become `lod` (kAutomaticLOD returns to automatic choice), the counter 0.
  void SetFixedLOD(uint8_t lod);
  // Byte i of the LOD state (0 to 2); the second is the LOD being drawn.
  uint8_t GetLODState(uint32_t i) const { return lod_state_[i < 3 ? i : 2]; }
  void SetLODState(uint32_t i, uint8_t value) { lod_state_[i < 3 ? i : 2] = value; }
  uint16_t GetLODCounter() const { return lod_counter_; }

  uint32_t GetFlags() const override { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  VObject* GetObject() const override { return object_.Get(); }
  VObjectComponentData* GetComponentData() const override { return data_.Get(); }

 protected:
  // Takes one use of the data's materials (once per component), marking it in the flags.
  void AcquireMaterialUse();

 private:
  RefPtr<VObject> object_;
  RefPtr<VObjectComponentData> data_;
  uint32_t camera_mask_ = 0xFFFFFFFFu;
  uint32_t flags_ = 0;
  uint16_t lod_counter_ = 0;
  uint8_t lod_state_[3] = {kAutomaticLOD, kAutomaticLOD, kAutomaticLOD};
  bool visible_ = true;
};

static_assert(VObjectComponent::kClassHash == EntityVisual::kVObjectComponentHash);

}  // namespace tsr
