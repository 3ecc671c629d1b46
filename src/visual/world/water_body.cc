/*
 * Ties a water box to its materials and answers whether a point is under its surface.
 * SetWaterMaterialClass must run before SetWaterMaterial, as the parameter index it stores is what
 * leads to the second material. That material carries a use count besides its reference, and both
 * replacing it and destroying the body give the use back first.
 */
#include "visual/world/water_body.h"

#include <utility>

#include "entity_runtime/components/entity_visual.h"
#include "entity_runtime/entities/entity.h"
#include "script/instances/weak_ptr.h"
#include "visual/materials/material.h"
#include "visual/materials/material_renderer.h"
#include "visual/objects/mesh/mesh_object.h"

namespace tsr {
namespace {

constexpr uint32_t kNoWaterParam = 0xFFFFFFFFu;
// Set once at start-up, before any world registers water.
const MaterialClass* g_water_class = nullptr;
uint32_t g_water_param_index = kNoWaterParam;

}  // namespace

void SetWaterMaterialClass(const MaterialClass* water_class, uint32_t param_index) {
  g_water_class = water_class;
  g_water_param_index = water_class != nullptr ? param_index : kNoWaterParam;
}

const MaterialClass* GetWaterMaterialClass() {
  return g_water_class;
}

bool IsWaterMaterial(const Material& material) {
  // Without the null test, a material with no class would count as water while none is set.
  return g_water_class != nullptr && material.GetClass() == g_water_class;
}

uint32_t GetWaterMaterialParamIndex() {
  return g_water_param_index;
}

WaterBodyBase::WaterBodyBase(Kind kind, Entity* entity)
    : entity_(entity != nullptr ? entity->GetWeakRef() : nullptr), kind_(kind) {}

WaterBodyBase::~WaterBodyBase() {
  // ReleaseUse needs the pointer, so it comes before the reference is dropped.
  if (material_instance_) material_instance_->ReleaseUse();
  material_instance_.Release();
  material_.Release();
}

Entity* WaterBodyBase::GetEntity() const {
  if (!entity_ || entity_->target == nullptr) return nullptr;
  return static_cast<Entity*>(ManagedInstance::FromWeakBase(entity_->target));
}

void WaterBodyBase::SetWaterMaterial(const Aabb& bounds, RefPtr<Material> material) {
  bounds_ = bounds;
  surface_height_ = bounds.max.y;
  material_ = std::move(material);
  if (material_instance_) material_instance_->ReleaseUse();
  // Stays null without a material, a renderer, a declared parameter or a set name, which leaves
  // the body with its first material alone.
  RefPtr<Material> second;
  MaterialRenderer* renderer = GetMaterialRenderer();
  if (material_ && renderer != nullptr && g_water_param_index != kNoWaterParam) {
    const ResourceName name = material_->GetResourceNameParam(g_water_param_index);
    if (name) second = renderer->LoadMaterial(name);
  }
  material_instance_ = std::move(second);
  if (material_instance_) material_instance_->AddUse();
}

bool WaterBodyBase::ContainsPoint(const Vector3& point, float y) const {
  // There is no lower limit: with a box from y 0 to 10, a `y` of -50 still passes, while 10 itself
  // does not.
  if (y >= bounds_.max.y) return false;
  return bounds_.min.x < point.x && point.x < bounds_.max.x && bounds_.min.z < point.z &&
         point.z < bounds_.max.z;
}

bool WaterBodyPlane::ContainsPoint(const Vector3& point, float y) const {
  if (!WaterBodyBase::ContainsPoint(point, y)) return false;
  const Entity* entity = GetEntity();
  const EntityVisual* visual = entity != nullptr ? entity->GetVisualComponent() : nullptr;
  // No visual leaves the box test as the answer, but a visual that shows no mesh means no water
  // here.
  if (visual == nullptr) return true;
  const auto* mesh = static_cast<const MeshObject*>(visual->GetShownMesh());
  if (mesh == nullptr) return false;
  // The point in the entity's frame, along its first and third axes, against the mesh's x and
  // z bounds.
  const Matrix34& frame = entity->GetWorldTransform().matrix;
  const Vector3 offset{point.x - frame.position.x, point.y - frame.position.y,
                       point.z - frame.position.z};
  // For an entity at (100, 0, 100) whose right axis is (0, 0, 1), the point (100, 0, 105) gives
  // along_x = 5.
  const float along_x = Dot(offset, frame.axes.right);
  const float along_z = Dot(offset, frame.axes.forward);
  const Aabb& box = mesh->GetBounds();
  return box.min.x < along_x && along_x < box.max.x && box.min.z < along_z && along_z < box.max.z;
}

}  // namespace tsr
