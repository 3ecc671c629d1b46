#include "visual/objects/light_source_visualization_object.h"

#include <utility>

#include "visual/objects/light_source_visualization_component.h"

namespace tsr {
namespace {

constexpr Aabb kGizmoBounds{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
constexpr float kGizmoRadius = 0.5f;

}  // namespace

LightSourceVisualizationObject::LightSourceVisualizationObject(
    CommonVObjectHolder<LightSourceVisualizationObject>* holder)
    : holder_(holder) {
  SetBounds(kGizmoBounds, kGizmoRadius);
  FindOrAddMaterialName(kLightSourceMaterialSlot, 0);
}

void LightSourceVisualizationObject::ResetData() {
  VObject::ResetData();
  SetBounds(kGizmoBounds, kGizmoRadius);
}

std::unique_ptr<VObjectComponent> LightSourceVisualizationObject::CreateEntityComponent(
    Entity* entity, RefPtr<VObjectComponentData> data, uint32_t extra) {
  // The component's hold would otherwise be the only one.
  if (data == nullptr || RefCount() <= 0) return nullptr;
  return std::make_unique<LightSourceVisualizationComponent>(RefPtr<VObject>(this),
                                                             std::move(data));
}

void LightSourceVisualizationObject::Delete() {
  if (holder_ != nullptr && holder_->Release(this)) return;
  VObject::Delete();
}

CommonLightSourceVisualizationObjectHolder& CommonLightSourceVisualizationObjectHolder::Get() {
  static CommonLightSourceVisualizationObjectHolder holder;
  return holder;
}

LightSourceVisualizationObject* CommonLightSourceVisualizationObjectHolder::Create() {
  return new LightSourceVisualizationObject(this);
}

}  // namespace tsr
