// The MeshObject operations that serve the entities showing a model: making their component,
// answering a bone's world transform, and finding the pose an animated component draws with.

#include <memory>

#include "entity_runtime/entities/entity.h"
#include "reflection/containers/base_container.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/mesh/mesh_object_component.h"

namespace tsr {

// Answers null for a model without component data. A null `data` falls back to the model's
// default, so CreateMeshComponent gets the caller's data or that default.
std::unique_ptr<VObjectComponent> MeshObject::CreateAnimatedComponent(
    Entity* entity, RefPtr<VObjectComponentData> data, const BaseContainer* source) {
  if (GetComponentDataCount() == 0) return nullptr;
  if (data == nullptr) data = RefPtr<VObjectComponentData>(GetDefaultComponentData());
  bool inherit = false;
  // The variable is looked up before it is read: without a source, its class or the variable, the
  // component keeps a pose of its own.
  if (source != nullptr && source->GetClass() != nullptr &&
      source->GetClass()->FindVariable("InheritSkeleton") != BaseClass::kNotFound) {
    inherit = source->GetBoolByName("InheritSkeleton");
  }
  std::unique_ptr<VObjectComponent> component =
      CreateMeshComponent(*this, entity, std::move(data), inherit);
  if (component != nullptr && entity != nullptr && (entity->GetFlags() & 1) != 0) {
    component->AddMaterialUse(true, entity);
  }
  return component;
}

bool MeshObject::GetBoneTransform(const Entity& entity,
                                  const MeshObjectAnimatedComponent& component, uint32_t bone,
                                  Matrix34& out) const {
  const Skeleton* skeleton = GetSkeleton();
  const int32_t index = skeleton != nullptr ? skeleton->FindBoneByHash(bone) : -1;
  // The skeleton may know more bones than the component has transforms for, so the index is
  // checked against both; -1 is caught before the unsigned cast. `out` stays untouched on false.
  if (index < 0 || static_cast<uint32_t>(index) >= component.GetBoneCount()) return false;
  Matrix34::Multiply(out, entity.GetWorldTransform().matrix,
                     component.GetBoneTransforms()[static_cast<uint32_t>(index)]);
  return true;
}

// The result points into a component's own transform array, so it is good only while that
// component and its array stay as they are.
const Matrix34* MeshObject::GetPoseSource(const MeshObjectAnimatedComponent& component,
                                          const Entity* entity) {
  const Matrix34* own = component.GetBoneTransforms().data();
  if ((component.GetFlags() & kComponentInheritsSkeleton) == 0 || entity == nullptr) return own;
  for (const Entity* up = entity->GetParent(); up != nullptr; up = up->GetParent()) {
    const auto* parent = ItemCast<MeshObjectAnimatedComponent>(up->GetVisualComponent());
    // Ancestors without an animated component, or that inherit a pose themselves, are passed over.
    if (parent == nullptr || (parent->GetFlags() & kComponentInheritsSkeleton) != 0) continue;
    // The first ancestor with its own pose decides. With 40 bones there and 38 here the indices
    // would not match, so the search ends and the component's own pose is used.
    if (parent->GetBoneCount() == component.GetBoneCount()) {
      return parent->GetBoneTransforms().data();
    }
    break;
  }
  return own;
}

}  // namespace tsr
