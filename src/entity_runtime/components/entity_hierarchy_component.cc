/*
 * Holds an entity's local transform and combines it with a pivot of the parent's visual. The
 * transform lives in the component until BindSlot moves it to a slot of the shared TransformStore.
 * LocalTransform picks the current place, so the other methods need not know it.
 */
#include "entity_runtime/components/entity_hierarchy_component.h"

#include <new>

#include "entity_runtime/components/entity_visual.h"
#include "entity_runtime/entities/entity.h"
#include "system/memory/small_block_allocator.h"

namespace tsr {

void* EntityHierarchyComponent::operator new(size_t size) {
  void* block = GlobalAllocator->Alloc(static_cast<uint32_t>(size));
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void EntityHierarchyComponent::operator delete(void* block) {
  GlobalAllocator->Free(block);
}

EntityTransform& EntityHierarchyComponent::LocalTransform() {
  if (slot_ == TransformStore::kNoSlot) return unbound_local_;
  return TransformStore::ForEntities().Local(slot_);
}

const EntityTransform& EntityHierarchyComponent::LocalTransform() const {
  if (slot_ == TransformStore::kNoSlot) return unbound_local_;
  return TransformStore::ForEntities().Local(slot_);
}

// The value is copied out before slot_ changes, because LocalTransform then resolves to the new
// place. Binding kNoSlot brings it back into unbound_local_. References taken earlier still point
// at the old place.
void EntityHierarchyComponent::BindSlot(TransformStore::Slot slot) {
  if (slot == slot_) return;
  const EntityTransform local = LocalTransform();
  slot_ = slot;
  LocalTransform() = local;
}

// False covers no parent, no pivot, no visual and a failed lookup; both callers then ignore `out`
// and use their own fallback.
bool EntityHierarchyComponent::FindPivotTransform(EntityTransform& out) const {
  out = EntityTransform::Identity();
  if (parent == nullptr || pivot == kNoPivot) return false;
  EntityVisual* visual = parent->GetVisualComponent();
  if (visual == nullptr) return false;
  return visual->GetPivotTransform(parent, static_cast<uint32_t>(pivot), out.matrix);
}

EntityTransform EntityHierarchyComponent::GetPivotTransform(const Entity* entity) const {
  EntityTransform pivot_transform;
  if (!FindPivotTransform(pivot_transform)) return EntityTransform::Identity();
  return pivot_transform;
}

EntityTransform EntityHierarchyComponent::GetResolvedLocalTransform(const Entity* entity) const {
  EntityTransform pivot_transform;
  if (!FindPivotTransform(pivot_transform)) return LocalTransform();
  return EntityTransform::Multiply(pivot_transform, LocalTransform());
}

}  // namespace tsr
