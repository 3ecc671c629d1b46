#pragma once
// EntityHierarchyComponent: the link of a child entity to its parent, with the
// child's transform relative to the parent (or to one of its pivots) and the
// two switches automatic transformation and merged physics.

#include <cstddef>
#include <cstdint>

#include "entity_runtime/components/entity_component.h"
#include "entity_runtime/entities/entity_transform.h"
#include "entity_runtime/entities/transform_store.h"

namespace tsr {

class Entity;

class EntityHierarchyComponent : public EntityComponent {
  TSR_TYPED_ITEM(EntityHierarchyComponent, EntityComponent);

 public:
  static constexpr int32_t kNoPivot = -1;

  EntityHierarchyComponent(int32_t pivot, bool auto_transform, bool merge_physics)
      : pivot(pivot), auto_transform(auto_transform), merge_physics(merge_physics) {}

  // Made in numbers: the small-block allocator serves them.
  static void* operator new(size_t size);
  static void operator delete(void* block);

  // The parent's pivot frame: the visual component's pivot transform when it
  // has that pivot, else identity.
  virtual EntityTransform GetPivotTransform(const Entity* entity) const;
  // The pivot frame composed with the local transform (the local transform
  // alone when the parent has no such pivot).
  virtual EntityTransform GetResolvedLocalTransform(const Entity* entity) const;

  // The child's transform relative to the parent (or to its pivot). Once the
  // child holds the component it lives in the child's transform slot, where
  // the update pass reads it; the reference stays valid across entity
  // creation.
  EntityTransform& LocalTransform();
  const EntityTransform& LocalTransform() const;
  // Moves the local transform into the child's slot.
  void BindSlot(TransformStore::Slot slot);

  Entity* parent = nullptr;
  Entity* next_sibling = nullptr;
  int32_t pivot;
  bool auto_transform;
  bool merge_physics;

 private:
  TransformStore::Slot slot_ = TransformStore::kNoSlot;
  // The local transform before the component is bound to a slot.
  EntityTransform unbound_local_ = EntityTransform::Identity();

  // The pivot frame and whether the parent's visual has the pivot.
  bool FindPivotTransform(EntityTransform& out) const;
};

}  // namespace tsr
