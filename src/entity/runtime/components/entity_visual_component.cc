/*
 * Answers type queries for a component partly by what its visual currently holds, and ends that
 * visual along with itself.
 */
#include "entity/runtime/components/entity_visual_component.h"

namespace tsr {

bool EntityVisualComponent::IsA(uint64_t class_hash) const {
  if (item_internal::ChainHas(kClassHashes, class_hash)) return true;
  if (class_hash == kVObjectComponentHash) return true;
  // This answer depends on the held object, so it can change during the component's life and
  // should not be cached.
  return class_hash == kMeshObjectComponentHash && GetMeshObject() != nullptr;
}

EntityVisualObject* EntityVisualComponent::GetMeshObject() const {
  if (visual_ == nullptr) return nullptr;
  EntityVisualObject* object = visual_->GetObject();
  return object != nullptr && object->IsA(kMeshObjectHash) ? object : nullptr;
}

void EntityVisualComponent::OnDetach(Entity* entity) {}

void EntityVisualComponent::Destroy() {
  if (visual_ != nullptr) visual_->Destroy();
  delete this;
}

}  // namespace tsr
