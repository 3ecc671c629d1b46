/*
 * Declares the three source variables of a hierarchy component and turns them, together with a
 * spawn record, into a link between two entities. Registration stores the index of each variable
 * in a static member, and creation reads the source through those indices, so registration has to
 * come first. Creation builds no component itself: it resolves the pivot against the parent's
 * mesh, leaves the attachment to the parent's AddChild and returns what the child's hierarchy slot
 * then holds.
 */
#include "entity_runtime/components/entity_hierarchy_component_class.h"

#include "entity_runtime/components/entity_hierarchy_component.h"
#include "entity_runtime/components/entity_visual.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/prefabs/entity_from_source.h"
#include "entity_runtime/prefabs/entity_spawn_params.h"
#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_decl.h"

namespace tsr {

namespace {

constexpr uint32_t kHierarchyClassValue = 0x7FFFFFEB;

}  // namespace

EntityHierarchyComponentClass::EntityHierarchyComponentClass(const char* name, BaseClass* parent)
    : EntityComponentClass(name, parent) {
  SetCategory("Engine");
  SetDescription("Entity hierarchy holder");
  SetClassValue(1, kHierarchyClassValue);
}

void EntityHierarchyComponentClass::RegisterVariables(ClassRegistry* registry,
                                                      const BaseClass* parent) {
  // Without a parent class the base variables are registered first and these three follow. With
  // one, a successful inherit returns before the static indices are assigned.
  if (parent == nullptr) {
    EntityComponentClass::RegisterVariables(registry, nullptr);
  } else if (InheritVariables(parent)) {
    return;
  }
  VariableDecl pivot;
  pivot.ConstructIntEnum(VariableType::kString, "PivotID", 0, nullptr, "editcombobox", nullptr,
                         "ID of parent object's pivot", nullptr, 0);
  pivot_id_index = RegisterVariable(pivot);
  VariableDecl auto_transform;
  auto_transform.ConstructIntEnum(VariableType::kBoolean, "AutoTransform", 0, "1", "checkbox",
                                  nullptr, "Do automatic transformation of children", nullptr, 0);
  auto_transform_index = RegisterVariable(auto_transform);
  VariableDecl merge;
  merge.ConstructIntEnum(
      VariableType::kBoolean, "MergePhysics", 0, "0", "checkbox", nullptr,
      "Merge physics geometry when the entity became part of hierarchy. Dynamic objects only!",
      nullptr, 0);
  merge_physics_index = RegisterVariable(merge);
}

EntityComponent* EntityHierarchyComponentClass::CreateComponent(
    BaseContainer* source, ManagedInstance* prefab_data,
    const EntityComponentCreateContext& context) {
  const EntitySpawnParams* spawn = context.spawn_params;
  Entity* entity = context.entity;
  if (spawn == nullptr || spawn->parent == nullptr || entity == nullptr) return nullptr;
  Entity* parent = spawn->parent;
  const bool auto_transform = source->GetValue<VariableType::kBoolean>(auto_transform_index);
  const bool merge_physics = source->GetValue<VariableType::kBoolean>(merge_physics_index);

  int32_t pivot = EntityHierarchyComponent::kNoPivot;
  // A parent without a visual skips the pivot lookup, so PivotID is ignored and the child attaches
  // with kNoPivot.
  if (EntityVisual* visual = parent->GetVisualComponent()) {
    const EntityVisualObject* mesh = visual->GetShownMesh();
    // A visual that shows no mesh has no bones to resolve against: nothing is attached, and the
    // result is whatever hierarchy the entity already had, possibly null.
    if (mesh == nullptr) return entity->GetHierarchy();
    const bool set = source->IsSet(pivot_id_index);
    // An unset PivotID is resolved as the text "-1", the same number as kNoPivot.
    const char* text = set ? source->GetValue<VariableType::kString>(pivot_id_index) : "-1";
    if (!ResolvePivotID(text, *mesh, pivot)) return nullptr;
  }
  parent->AddChild(entity, pivot, auto_transform, spawn->local_transform, merge_physics);
  // AddChild can refuse the child, for instance an ancestor of the parent, so the result is read
  // from the slot, not assumed.
  return entity->GetHierarchy();
}

bool EntityHierarchyComponentClass::MatchesClass(const BaseClass* descriptor) const {
  return descriptor != nullptr && descriptor->IsA(ClassHash("VObjectComponentClass"));
}

GenericArray<uint64_t> EntityHierarchyComponentClass::GetExclusiveClassKeys() const {
  GenericArray<uint64_t> keys;
  keys.Push(kClassHash);
  return keys;
}

}  // namespace tsr
