#include "entity_runtime/prefabs/entity_from_source.h"

#include <cstdlib>

#include "entity/sources/entity_prefab_base.h"
#include "entity/sources/entity_source.h"
#include "entity_runtime/components/entity_component.h"
#include "entity_runtime/components/entity_component_class.h"
#include "entity_runtime/components/entity_component_container.h"
#include "entity_runtime/components/entity_visual.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/prefabs/entity_prefab_data.h"
#include "entity_runtime/prefabs/entity_spawn.h"
#include "script/types/script_class.h"

namespace tsr {
namespace {

// Whether the container sets the components array itself.
bool SetsOwnComponents(const BaseContainer* container) {
  const int32_t index = g_entity_components_index;
  return index >= 0 && container->IsSetHere(static_cast<uint32_t>(index));
}

// A non-zero number at the start of the text; false for anything else. The pivot is 32 bits
// wide: a longer number keeps its low bits, and one whose low bits are 0 is no number.
bool ParsePivotNumber(const char* text, int32_t& pivot) {
  const auto value = static_cast<int32_t>(static_cast<uint32_t>(std::strtoll(text, nullptr, 10)));
  if (value == 0) return false;
  pivot = value;
  return true;
}

}  // namespace

bool ResolvePivotID(const char* text, const EntityVisualObject& mesh, int32_t& pivot) {
  if (text == nullptr) text = "";
  if (ParsePivotNumber(text, pivot)) return true;
  uint32_t bone_pivot = 0;
  if (!mesh.FindBonePivot(text, bone_pivot)) return false;
  pivot = static_cast<int32_t>(bone_pivot);
  return true;
}

void InitEntityFromSource(Entity* entity, const EntitySpawnParams& params) {
  EntitySource* source = params.source;
  if (source == nullptr) return;
  // 1. The prefab base above the source, and whether a source on the way
  // replaces the components array.
  EntityPrefabBase* prefab = nullptr;
  bool overridden = false;
  for (BaseContainer* c = source; c != nullptr; c = c->GetAncestor()) {
    if ((prefab = ItemCast<EntityPrefabBase>(c)) != nullptr) break;
    if (SetsOwnComponents(c)) overridden = true;
  }
  // 2. The context of the component data.
  BaseContainer* owner = source->GetOwner();
  BaseContainer* context = owner != nullptr ? owner->GetAncestor() : nullptr;

  RefPtr<EntityPrefabData> prefab_data;
  if (prefab == nullptr || (prefab != source && overridden)) {
    // 3. A private prefab base: the source's values over the source's ancestor.
    RefPtr<EntityPrefabBase> own =
        EntitySource::MakeIn<EntityPrefabBase>(nullptr, source->GetClass(), ResourceName());
    if (!own) return;
    own->CopyValuesFrom(*source);
    SetAncestor(own.Get(), source->GetAncestor());
    prefab_data = AcquirePrefabData(own.Get(), context, entity);
  } else {
    // 4. The prefab's shared data.
    prefab_data = AcquirePrefabData(prefab, context, entity);
  }
  // 5.
  CreateEntityComponents(entity, prefab_data.Get(), params);
}

void CreateEntityComponents(Entity* entity, EntityPrefabData* prefab_data,
                            const EntitySpawnParams& params) {
  if (prefab_data == nullptr || prefab_data->GetEntries().IsEmpty()) return;
  const GenericArray<EntityComponentEntry>& entries = prefab_data->GetEntries();
  // Component classes may run script that deletes the entity: it stays in
  // memory until its components are made, and then goes with them.
  Entity::Hold hold(entity);
  GenericArray<EntityComponent*> made;
  made.Reserve(entries.Count());
  for (uint32_t i = 0; i < entries.Count() && !entity->IsDying(); ++i) {
    const EntityComponentEntry& entry = entries[i];
    EntityComponentContainer* parent = nullptr;
    if (entry.parent_index == -1) {
      parent = entity;
    } else if (entry.parent_index >= 0 && static_cast<uint32_t>(entry.parent_index) < i &&
               made[entry.parent_index] != nullptr) {
      parent = made[entry.parent_index]->AsContainer();
    }
    EntityComponent* component = nullptr;
    if (auto* component_class = ItemCast<EntityComponentClass>(entry.source->GetClass())) {
      EntityComponentCreateContext context;
      context.entries = entries.Data();
      context.entry_count = entries.Count();
      context.spawn_params = &params;
      context.entity = entity;
      context.parent_container = parent;
      context.entry_index = i;
      component =
          component_class->CreateComponent(entry.source.Get(), entry.prefab_data.Get(), context);
    }
    made.Push(component);
  }
  entity->ShrinkComponents();
  if (!entity->IsDying()) entity->OnEventMaskChanged(entity->GetOwnEventMask());
}

EntityComponentPrefabData* FindEntityComponentData(const Entity* entity, const Class* type) {
  const EntityPrefabData* prefab_data = entity->GetPrefabData();
  if (prefab_data == nullptr) return nullptr;
  const GenericArray<EntityComponentEntry>& entries = prefab_data->GetEntries();
  uint32_t i = 0;
  while (i < entries.Count() &&
         dynamic_cast<EntityComponentPrefabData*>(entries[i].prefab_data.Get()) == nullptr) {
    ++i;
  }
  for (; i < entries.Count(); ++i) {
    auto* data = dynamic_cast<EntityComponentPrefabData*>(entries[i].prefab_data.Get());
    if (data == nullptr || data->GetClass() == nullptr) continue;
    if (data->GetClass() == type || data->GetClass()->InheritsFrom(type)) return data;
  }
  return nullptr;
}

void Entity::InitFromSource(const EntitySpawnParams& params) {
  InitEntityFromSource(this, params);
}

void Entity::CreateComponents(EntityPrefabData* prefab_data, const EntitySpawnParams& params) {
  CreateEntityComponents(this, prefab_data, params);
}

EntityComponentPrefabData* Entity::FindComponentData(const Class* type) const {
  return FindEntityComponentData(this, type);
}

}  // namespace tsr
