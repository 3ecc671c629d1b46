#include "visual/objects/vobject_component.h"

#include <utility>

namespace tsr {

VObjectComponent::VObjectComponent(RefPtr<VObject> object, RefPtr<VObjectComponentData> data)
    : object_(std::move(object)), data_(std::move(data)) {}

VObjectComponent::~VObjectComponent() = default;

void VObjectComponent::GetLocalBounds(Aabb& out) const {
  out = Aabb{{0, 0, 0}, {0, 0, 0}};
}

Aabb VObjectComponent::GetWorldBounds(const Entity* entity, const Matrix34& world,
                                      uint32_t flags) const {
  Aabb local;
  GetLocalBounds(local);
  Aabb out;
  Aabb::Transform(world, local, out);
  return out;
}

void VObjectComponent::Destroy() {
  data_.Release();
  object_.Release();
}

}  // namespace tsr
