#include "visual/objects/vobject.h"

#include <utility>

#include "visual/objects/vobject_component.h"
#include "visual/objects/vobject_component_data.h"

namespace tsr {

VObject::VObject() = default;
VObject::~VObject() = default;

const char* VObject::GetMaterialName(uint32_t index) const {
  return index < materials_.size() ? materials_[index].path.c_str() : nullptr;
}

uint32_t VObject::GetMaterialNameFlags(uint32_t index) const {
  return index < materials_.size() ? materials_[index].flags : 0;
}

uint32_t VObject::FindOrAddMaterialName(const char* path, uint32_t flags) {
  const std::string text = path != nullptr ? path : "";
  for (uint32_t i = 0; i < materials_.size(); ++i) {
    if (materials_[i].path == text) {
      materials_[i].flags |= flags;
      return i;
    }
  }
  materials_.push_back({text, flags});
  return static_cast<uint32_t>(materials_.size() - 1);
}

void VObject::AddComponentData(std::unique_ptr<VObjectComponentData> data) {
  if (data != nullptr) components_.push_back(std::move(data));
}

const VObjectComponentData* VObject::GetComponentData(uint32_t index) const {
  return index < components_.size() ? components_[index].get() : nullptr;
}

RefPtr<SharedComponentData> VObject::CreateDefaultComponentData() {
  return nullptr;
}

std::unique_ptr<VObjectComponent> VObject::CreateEntityComponent(Entity* entity,
                                                                 RefPtr<SharedComponentData> data,
                                                                 uint32_t extra) {
  return nullptr;
}

std::unique_ptr<EntityVisual> VObject::MakeEntityVisual(Entity* entity, EntityVisualData* data,
                                                        uint32_t extra) {
  // Component data comes from visual objects alone, so it is always a SharedComponentData.
  RefPtr<SharedComponentData> component_data(static_cast<SharedComponentData*>(data));
  if (data == nullptr) component_data = CreateDefaultComponentData();
  return CreateEntityComponent(entity, std::move(component_data), extra);
}

}  // namespace tsr
