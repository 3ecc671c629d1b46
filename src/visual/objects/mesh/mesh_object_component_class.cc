/*
 * Describes the mesh component to the reflection system and turns a component source into a model
 * shown on an entity. Registration stores each property's position in a static index, so it has to
 * run before any function that reads a source through those indices. Creation then flows one way:
 * the source's object name is read and loaded, its material entries become a list over the model's
 * slots, the model supplies the component data, and the entity builds the visible component from
 * that. The registrator at the end gives the class system its way to make the descriptor.
 */
#include "visual/objects/mesh/mesh_object_component_class.h"

#include <new>
#include <vector>

#include "entity_runtime/components/entity_component_class.h"
#include "entity_runtime/entities/entity.h"
#include "reflection/classes/class_registrator.h"
#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_decl.h"
#include "system/log/log.h"
#include "system/resources/resource_manager.h"
#include "visual/objects/material_assign_class.h"
#include "visual/objects/mesh/mesh_object_component.h"
#include "visual/objects/vobject.h"

namespace tsr {
namespace {

// The position that RegisterVariable returns goes out through `index`, a reference to one of the
// class's static members, which later typed reads use.
void DeclareCheckbox(BaseClass& descriptor, uint32_t& index, const char* name,
                     const char* default_text, const char* description) {
  VariableDecl decl;
  decl.ConstructIntEnum(VariableType::kBoolean, name, 0, default_text, "checkbox", nullptr,
                        description, nullptr, 0);
  index = descriptor.RegisterVariable(decl);
}

void DeclareSlider(BaseClass& descriptor, uint32_t& index, const char* name,
                   const char* default_text, const char* range, const char* description) {
  VariableDecl decl;
  decl.ConstructIntEnum(VariableType::kScalar, name, 3, default_text, "slider", range, description,
                        nullptr, 0);
  index = descriptor.RegisterVariable(decl);
}

// The resource named by the source's "Object", as a visual object; null when there is none.
RefPtr<VObject> LoadObject(const ResourceName& name) {
  // A name can be set and still have an empty path, so both are tested before the manager is
  // asked.
  if (GetResourceManager() == nullptr || !name || ResourceName::GetPath(name).c_str()[0] == '\0') {
    return nullptr;
  }
  RefPtr<SharedItem> loaded = GetResourceManager()->LoadResource(name, 0);
  // A resource that is not a visual object casts to null, which callers treat like a missing one.
  return RefPtr<VObject>(ItemCast<VObject>(loaded.Get()));
}

const ResourceName* ObjectName(const BaseContainer& source) {
  const BaseClass* source_class = source.GetClass();
  // The source may be of a class with fewer or other variables, so the count is tested before the
  // variable is looked up, and its type before it is read as a name.
  if (source_class == nullptr ||
      VObjectComponentClass::object_index >= source_class->GetVariableCount() ||
      source_class->GetVariable(VObjectComponentClass::object_index).type !=
          VariableType::kResourceName) {
    return nullptr;
  }
  return source.GetResourceName(VObjectComponentClass::object_index);
}

// The override list of the source's "Materials" entries over the object's slots.
std::vector<ResourceName> MaterialOverrides(const BaseContainer& source, const VObject& object) {
  std::vector<ResourceName> overrides;
  // The class is not tested for null here: CreateComponentData gets this far only after ObjectName
  // returned a name, which requires a class.
  const BaseClass* source_class = source.GetClass();
  const uint32_t index = VObjectComponentClass::materials_index;
  if (index >= source_class->GetVariableCount() ||
      source_class->GetVariable(index).type != VariableType::kObjectArray) {
    return overrides;
  }
  const GenericArray<ObjectRef>* entries = source.GetArray<VariableType::kObjectArray>(index);
  // Without entries the list stays empty; otherwise it has one name per material slot, and slots
  // that no entry remaps keep an empty name.
  if (entries == nullptr || entries->IsEmpty()) return overrides;
  overrides.resize(object.GetMaterialCount());
  for (uint32_t i = 0; i < entries->Count(); ++i) {
    const auto* entry = ItemCast<BaseContainer>((*entries)[i].Get());
    if (entry == nullptr || entry->GetClass() == nullptr ||
        !entry->GetClass()->IsA(MaterialAssignClass::kClassHash)) {
      continue;
    }
    const ResourceName* assigned =
        entry->GetResourceName(MaterialAssignClass::assigned_material_index);
    // An entry that assigns nothing is passed over, so it cannot clear what an earlier entry put
    // in a slot.
    if (assigned == nullptr || !*assigned) continue;
    const char* source_name = entry->GetString(MaterialAssignClass::source_material_index);
    // Entries are applied in array order to the same list. One that fails is logged and the rest
    // still apply.
    if (!VObjectComponentData::RemapMaterialSlots(object, overrides, source_name, *assigned)) {
      LogPrintf(ERROR, RESOURCES,
                "Can't remap '%s' material from '%s' to '%s'. Source material do not exist",
                ResourceName::GetPath(object.GetName()).c_str(), source_name ? source_name : "",
                ResourceName::GetPath(*assigned).c_str());
    }
  }
  return overrides;
}

}  // namespace

MeshObjectComponentClass::MeshObjectComponentClass()
    : VObjectComponentClass("MeshObject", nullptr) {
  SetCategory("Engine");
  SetDescription("Visual model holder");
}

// Without a parent the base class's variables are registered first, then the mesh's own. With a
// parent, a successful InheritVariables ends the work and leaves the static indices as they were;
// if it fails, only the mesh's own variables are declared here.
void MeshObjectComponentClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  if (parent == nullptr) {
    VObjectComponentClass::RegisterVariables(registry, nullptr);
  } else if (InheritVariables(parent)) {
    return;
  }
  // These names and default texts are repeated in MeshObjectComponentData, which looks most of the
  // properties up by name with its own fallbacks. Change both together: "CastShadow" is "1" here
  // and true there.
  DeclareCheckbox(*this, cast_shadow_index, "CastShadow", "1", "Enables shadow casting");
  DeclareCheckbox(*this, inherit_skeleton_index, "InheritSkeleton", "0",
                  "Inherits parent skeleton where available");
  DeclareCheckbox(*this, cast_far_shadow_index, "CastFarShadow", "1", "Enables far shadow casting");
  DeclareCheckbox(*this, pixel_size_filter_index, "PixelSizeFilter", "1",
                  "Pixel-size based render filtering. If switched off on proxy entities, the "
                  "visibility is determined by parent");
  DeclareCheckbox(*this, rain_occluder_index, "RainOccluder", "1", "Enables rain occlusion");
  DeclareCheckbox(*this, wetness_occluder_index, "WetnessOccluder", "1",
                  "Enables wetness occlusion");
  DeclareCheckbox(*this, wetness_adder_index, "WetnessAdder", "0", "Enable adding of wetness");
  DeclareSlider(*this, object_heightmap_bias_index, "ObjectHeightmapBias", "0.0", "0 1 0.01",
                "Bias for object heightmap creation (far shadow)");
  DeclareSlider(*this, object_heightmap_trace_bias_index, "ObjectHeightmapTraceBias", "0.0",
                "0 1 0.01", "Bias for object heightmap tracing (far shadow)");
  DeclareCheckbox(*this, receive_light_index, "ReceiveLight", "1", "Enables light receiving");
  DeclareCheckbox(*this, clutter_occluder_index, "ClutterOccluder", "0",
                  "Enables clutter occlusion");
  DeclareSlider(*this, clutter_occluder_clip_plane_index, "ClutterOccluderClipPlane", "1.5",
                "-10 10 0.1", "Distance of the clip plane from object pivot");
  // A mesh component shows XOB models only.
  GetVariable(object_index).range_text = InternName("xob");
}

RefPtr<VObjectComponentData> MeshObjectComponentClass::CreateComponentData(
    const BaseContainer* source) const {
  const ResourceName* name = source != nullptr ? ObjectName(*source) : nullptr;
  // A null source ends here too, since it gives no name; past this line `source` can be
  // dereferenced.
  if (name == nullptr || !*name) return nullptr;
  RefPtr<VObject> object = LoadObject(*name);
  if (object == nullptr) return nullptr;
  // The model has to be loaded first, because its material count sizes the list and its slots are
  // what the entries are matched against.
  const std::vector<ResourceName> overrides = MaterialOverrides(*source, *object);
  return object->GetComponentData(overrides, source);
}

EntityComponent* MeshObjectComponentClass::CreateComponent(
    BaseContainer* source, ManagedInstance* prefab_data,
    const EntityComponentCreateContext& context) {
  Entity* entity = context.entity;
  if (entity == nullptr) return nullptr;
  RefPtr<VObjectComponentData> data = CreateComponentData(source);
  // This also covers a null `source`, so the property read below needs no test of its own.
  if (data == nullptr || data->GetObject() == nullptr) return nullptr;
  EntityVisual* shown = entity->SetVObject(data->GetObject(), data.Get(), 0);
  // The cast gives null for a component that is not animated, and InheritSkeleton then has no
  // effect.
  auto* animated = ItemCast<MeshObjectAnimatedComponent>(shown);
  if (animated != nullptr && source->GetBool(inherit_skeleton_index)) {
    // The flag is added to those the component already has, so whatever SetVObject set up is kept.
    animated->SetFlags(animated->GetFlags() | kComponentInheritsSkeleton);
  }
  return shown;
}

// True means there is nothing to wait for, not that creation will succeed: a missing name, an
// empty path or a failed load also give true, and CreateComponent then returns null. The check
// itself requests the model through LoadObject.
bool MeshObjectComponentClass::CanCreate(const BaseContainer* source) const {
  const ResourceName* name = source != nullptr ? ObjectName(*source) : nullptr;
  if (name == nullptr || !*name || ResourceName::GetPath(*name).c_str()[0] == '\0') return true;
  RefPtr<VObject> object = LoadObject(*name);
  return object == nullptr || object->IsLoaded();
}

namespace {

// The visual component classes' group: the entity components' module owns it.
constexpr const char* kEntityModule = "EntityModule";

class MeshObjectComponentClassBaseClassRegistrator final : public BaseClassRegistrator {
 public:
  MeshObjectComponentClassBaseClassRegistrator()
      : BaseClassRegistrator(ClassHash(kEntityModule), kOrder) {}

  BaseClass* CreateClass() const override {
    try {
      // The caller receives a bare pointer; running out of memory is reported as null instead of
      // an exception leaving this function.
      return new MeshObjectComponentClass();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  uint32_t GetOrder() const override { return kOrder; }

 private:
  // Registered by depth in the descriptor tree.
  static constexpr uint32_t kOrder = MeshObjectComponentClass::kClassHashes.size() - 1;
};
// Constructing this global during static initialisation runs the BaseClassRegistrator constructor
// with the module's hash and the order.
MeshObjectComponentClassBaseClassRegistrator g_MeshObjectComponentClassBaseClassRegistrator;

}  // namespace

}  // namespace tsr
