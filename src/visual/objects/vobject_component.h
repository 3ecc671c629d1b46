#pragma once
// VObjectComponent: the visual part of an entity (the entity runtime's EntityVisual), made by a
// visual object for one entity from the component data it is given. The component keeps a
// counted hold on its object and on the data until Destroy; the entity runtime updates it, tells
// it about visibility, asks it for bounds and pivots and traces lines against it. The base shows
// nothing: no bounds, no pivots, no hits.
//
//   RefPtr<VObjectComponentData> data = object->GetComponentData({}, nullptr);
//   std::unique_ptr<VObjectComponent> visual = object->CreateEntityComponent(entity, data, 0);
//   visual->Update(entity, nullptr, false);
//   ...
//   visual->Destroy();

#include <cstdint>
#include <memory>

#include "entity/runtime/components/entity_visual.h"
#include "entity/runtime/entities/entity.h"
#include "system/core/ref_count.h"
#include "system/math/math_types.h"
#include "visual/objects/vobject.h"
#include "visual/objects/vobject_component_data.h"

namespace tsr {

class VObjectComponent : public EntityVisual {
 public:
  VObjectComponent(RefPtr<VObject> object, RefPtr<VObjectComponentData> data);
  ~VObjectComponent() override;
  VObjectComponent(const VObjectComponent&) = delete;
  VObjectComponent& operator=(const VObjectComponent&) = delete;

  // Called once when the component is attached (`origin` null) and at the start of each update
  // pass of the entity. The base does nothing.
  void Update(Entity* entity, const Matrix34* origin, bool inner) override {}
  // Told when the entity's VISIBLE flag changes.
  void SetVisible(bool visible, Entity* entity) override { visible_ = visible; }
  // The model-space box of the visual; the zero box in the base.
  void GetLocalBounds(Aabb& out) const override;
  // The box around the local box placed by `world`. `flags` is the component's own flags word
  // (GetFlags) as the caller holds it.
  Aabb GetWorldBounds(const Entity* entity, const Matrix34& world, uint32_t flags) const override;
  // The model-space transform of pivot `pivot` (a bone hash); false when the visual has no such
  // pivot, which is always so in the base.
  bool GetPivotTransform(const Entity* entity, uint32_t pivot, Matrix34& out) const override {
    return false;
  }
  // Traces the line against the visual; on a hit nearer than `hit.fraction`, true with `hit`
  // filled in. The base is never hit.
  bool TraceAgainst(const Entity* entity, const VisualTrace& trace, TraceLineResult& hit,
                    uint32_t extra) override {
    return false;
  }
  // Gives back the holds on the object and the data; the component shows nothing afterwards.
  // Calling it again does nothing.
  void Destroy() override;

  bool IsVisible() const { return visible_; }
  uint32_t GetFlags() const override { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  // Null after Destroy.
  VObject* GetObject() const override { return object_.Get(); }
  // The data the component was made from; null after Destroy or when made without data.
  VObjectComponentData* GetComponentData() const override { return data_.Get(); }

 private:
  RefPtr<VObject> object_;
  RefPtr<VObjectComponentData> data_;
  uint32_t flags_ = 0;
  bool visible_ = true;
};

}  // namespace tsr
