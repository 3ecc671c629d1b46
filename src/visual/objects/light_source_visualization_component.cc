/*
 * Holds a light gizmo's per-entity settings and registers the descriptor that builds such gizmos
 * from a source container. CreateComponent drives the path: GetComponentData acquires the shared
 * object and pairs it with a material, SetVObject installs the result on the entity, and
 * ApplyProperties then copies the source's values into the component. The source is read through
 * static indices tied to the rows in RegisterVariables, so the class must be registered first.
 * Declares checks each of those reads, because the container may belong to another class.
 */
#include "visual/objects/light_source_visualization_component.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "entity_runtime/components/entity_component_class.h"
#include "entity_runtime/entities/entity.h"
#include "platform/numbers/saturating_cast.h"
#include "reflection/classes/class_registrator.h"
#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_table.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"
#include "visual/objects/light_source_visualization_object.h"

namespace tsr {
namespace {

// Half a degree in radians: the cosine of half the cone's angle.
constexpr float kHalfDegree = 0.008726646f;

// 0xAARRGGBB from red, green, blue and alpha, each times 255 rounded to nearest and held to
// 0 ... 255 (NaN as 0): the colour comes from the entity's settings.
uint32_t PackColour(const Vector4& rgba) {
  // Widened to 32 bits before the shifts: a uint8_t would be promoted to int, where 255 << 24 does
  // not fit. Red 1, green 0.5, blue 0 and alpha 1 give 0xFFFF8000, as 0.5 * 255 = 127.5 rounds to
  // 128.
  auto channel = [](float c) { return uint32_t{SaturatingRound<uint8_t>(c * 255.0f)}; };
  return channel(rgba.w) << 24 | channel(rgba.x) << 16 | channel(rgba.y) << 8 | channel(rgba.z);
}

Aabb CubeAround(const Vector3& centre, float half) {
  return {{centre.x - half, centre.y - half, centre.z - half},
          {centre.x + half, centre.y + half, centre.z + half}};
}

// Whether `source` holds variable `index` of the gizmo's type (sources of other classes do not).
bool Declares(const BaseContainer& source, uint32_t index, VariableType type) {
  const BaseClass* source_class = source.GetClass();
  // The order matters: the class must exist and the index lie within its table before GetVariable
  // may look it up. The type test keeps a foreign variable that merely sits at the same index from
  // being read as the wrong kind.
  return source_class != nullptr && index < source_class->GetVariableCount() &&
         source_class->GetVariable(index).type == type;
}

}  // namespace

LightSourceVisualizationComponent::LightSourceVisualizationComponent(
    RefPtr<VObject> object, RefPtr<VObjectComponentData> data)
    : VObjectComponent(std::move(object), std::move(data)) {
  // Added to the flags the base constructor left, not put in their place. 0x380B does not contain
  // kGizmoModulatedByEntityColour (0x200), so this line does not turn that on.
  SetFlags(GetFlags() | kGizmoComponentFlags);
}

void LightSourceVisualizationComponent::ApplyProperties(const BaseContainer* source) {
  // The fields keep their values without a source; in a new component these are size 0.1, opaque
  // white, light value 0 and cone cosine -1, the same as the defaults declared in
  // RegisterVariables.
  if (source == nullptr) return;
  using Class = LightSourceVisualizationComponentClass;
  if (Declares(*source, Class::size_index, VariableType::kScalar)) {
    size_ = source->GetFloat(Class::size_index);
  }
  if (Declares(*source, Class::color_index, VariableType::kColor)) {
    if (const Vector4* rgba = source->GetColor(Class::color_index)) colour_ = PackColour(*rgba);
  }
  if (Declares(*source, Class::lv_index, VariableType::kScalar)) {
    light_value_ = source->GetFloat(Class::lv_index);
  }
  if (Declares(*source, Class::cone_angle_index, VariableType::kScalar)) {
    // Held to 0 ... 360 so that the half angle stays within 0 ... 180 degrees, where a wider cone
    // gives a smaller cosine. 360 gives -1, 180 gives 0, and 0 gives 1, which Render leaves out as
    // too narrow.
    const float angle = std::max(std::min(source->GetFloat(Class::cone_angle_index), 360.0f), 0.0f);
    cone_cos_ = std::cos(angle * kHalfDegree);
  }
}

Aabb LightSourceVisualizationComponent::GetWorldBounds(const Entity* entity, const Matrix34& world,
                                                       uint32_t flags) const {
  // Only the position of `world` is used: size 0.1 at x = 2 spans 1.95 to 2.05.
  return CubeAround(world.position, 0.5f * size_);
}

Aabb LightSourceVisualizationComponent::GetLocalBoundsAt(const Entity* entity,
                                                         const Matrix34& world,
                                                         uint32_t flags) const {
  return CubeAround({0, 0, 0}, 0.5f * size_);
}

void LightSourceVisualizationComponent::GetLocalBounds(Aabb& out) const {
  // CubeAround takes half an edge, so 0.15 here makes an edge of 0.3 * size: size 1 spans -0.15 to
  // 0.15.
  out = CubeAround({0, 0, 0}, 0.15f * size_);
}

void LightSourceVisualizationComponent::AddMaterialUse(bool take, Entity* entity) {
  if (take) AcquireMaterialUse();
}

LightSourceVisualizationComponentClass::LightSourceVisualizationComponentClass()
    : VObjectComponentClass("LightSourceVisualizationObject", nullptr) {
  SetCategory("Engine");
  SetDescription("Light source visualization holder");
}

void LightSourceVisualizationComponentClass::RegisterVariables(ClassRegistry* registry,
                                                               const BaseClass* parent) {
  // Each row ties a variable to the static index through which ApplyProperties or GetComponentData
  // reads it. A row's type must stay the one passed to Declares there; otherwise the value is
  // silently skipped.
  static const VariableRow kRows[] = {
      {.type = VariableType::kResourceName,
       .name = "Material",
       .editor_kind = "resourcePickerThumbnail",
       .range_text = "tmat",
       .description = "Light source material",
       .index = &material_index},
      {.type = VariableType::kScalar,
       .name = "Size",
       .default_text = "0.1",
       .editor_kind = "slider",
       .range_text = "0 10 0.001",
       .description = "Size of the light source in meters",
       .index = &size_index},
      {.type = VariableType::kColor,
       .name = "Color",
       .default_text = "1 1 1",
       .editor_kind = "colorPicker",
       .description = "Color of light",
       .index = &color_index},
      {.type = VariableType::kScalar,
       .name = "LV",
       .default_text = "0",
       .editor_kind = "slider",
       .range_text = "-8 20 0.01",
       .description = "Light LV",
       .index = &lv_index},
      {.type = VariableType::kScalar,
       .name = "ConeAngle",
       .default_text = "360",
       .editor_kind = "slider",
       .range_text = "0 360 0.01",
       .description = "Cone in degrees",
       .index = &cone_angle_index},
  };
  if (parent != nullptr && InheritVariables(parent)) return;
  // The base's variables go in before the gizmo's own, and the loop at the end relies on their
  // indices.
  if (parent == nullptr) VObjectComponentClass::RegisterVariables(registry, nullptr);
  DeclareVariableRows(*this, registry, kRows, std::size(kRows), &FindObjectClass);
  // The gizmo is the shared object with its own material: these are not for editing.
  for (uint32_t index :
       {enabled_index, object_index, materials_index, lod_factors_index, pixel_size_scale_index}) {
    // Only the editor kind changes; the variables stay declared, so their indices still hold.
    GetVariable(index).editor_kind = InternName("");
  }
}

RefPtr<VObjectComponentData> LightSourceVisualizationComponentClass::GetComponentData(
    const BaseContainer* source) const {
  // This reference keeps the shared object alive until the function returns, even if no other
  // gizmo exists yet.
  RefPtr<LightSourceVisualizationObject> object =
      CommonLightSourceVisualizationObjectHolder::Get().Acquire();
  if (object == nullptr) return nullptr;
  ResourceName material;
  const ResourceName* named = nullptr;
  if (source != nullptr && Declares(*source, material_index, VariableType::kResourceName) &&
      source->IsSet(material_index)) {
    named = source->GetResourceName(material_index);
  }
  // A null pointer, an empty name and a name whose path is blank all lead to the default material.
  if (named != nullptr && *named && ResourceName::GetPath(*named).c_str()[0] != '\0') {
    material = *named;
  } else {
    ResourceNameFromText(material, kDefaultLightSourceMaterial);
  }
  // One override, for the single material slot the shared object adds in its constructor.
  const ResourceName overrides[] = {material};
  return object->GetComponentData(overrides, source);
}

EntityComponent* LightSourceVisualizationComponentClass::CreateComponent(
    BaseContainer* source, ManagedInstance* prefab_data,
    const EntityComponentCreateContext& context) {
  Entity* entity = context.entity;
  // Tested before GetComponentData, so a call without an entity does not make the shared object
  // for nothing.
  if (entity == nullptr) return nullptr;
  RefPtr<VObjectComponentData> data = GetComponentData(source);
  if (data == nullptr || data->GetObject() == nullptr) return nullptr;
  EntityVisual* shown = entity->SetVObject(data->GetObject(), data.Get(), 0);
  // The properties can only be copied now, since SetVObject is what yields the component. A visual
  // of another kind is returned without them.
  if (auto* gizmo = ItemCast<LightSourceVisualizationComponent>(shown)) {
    gizmo->ApplyProperties(source);
  }
  return shown;
}

namespace {

// The visual component classes' group: the entity components' module owns it.
constexpr const char* kLightEntityModule = "EntityModule";

class LightSourceVisualizationComponentClassBaseClassRegistrator final
    : public BaseClassRegistrator {
 public:
  LightSourceVisualizationComponentClassBaseClassRegistrator()
      : BaseClassRegistrator(ClassHash(kLightEntityModule), kOrder) {}

  BaseClass* CreateClass() const override {
    try {
      // Running out of memory is reported as a null class; other exceptions pass through.
      return new LightSourceVisualizationComponentClass();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  uint32_t GetOrder() const override { return kOrder; }

 private:
  // Registered by depth in the descriptor tree.
  static constexpr uint32_t kOrder =
      LightSourceVisualizationComponentClass::kClassHashes.size() - 1;
};
// Its constructor runs during static initialisation and hands the module's hash and the order to
// the base registrator, so no explicit call is needed here.
LightSourceVisualizationComponentClassBaseClassRegistrator
    g_LightSourceVisualizationComponentClassBaseClassRegistrator;

}  // namespace

}  // namespace tsr
