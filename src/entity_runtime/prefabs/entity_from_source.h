#pragma once
// Making an entity's components from its entity source. The prefab base
// above the source builds the component entries once for all its entities
// (AcquirePrefabData); a source that sets its own components array below a
// prefab gets a private prefab base of its own. Each entry's component class
// then makes the component and puts it into its parent container.

#include <cstdint>

namespace tsr {

class Class;
class Entity;
class EntityComponentPrefabData;
class EntityPrefabData;
class EntityVisualObject;
struct EntitySpawnParams;

// Entity::InitFromSource: takes the prefab data of the record's source and
// creates the components; nothing without a source.
void InitEntityFromSource(Entity* entity, const EntitySpawnParams& params);

// Entity::CreateComponents: one component per entry, in order; then the
// component array is shrunk to its count and the event masks recomputed.
// Nothing without prefab data or entries.
void CreateEntityComponents(Entity* entity, EntityPrefabData* prefab_data,
                            const EntitySpawnParams& params);

// Entity::FindComponentData: the first entry's prefab data whose script class
// is `type` or derives from it; null when none or without prefab data.
EntityComponentPrefabData* FindEntityComponentData(const Entity* entity, const Class* type);

// The pivot that a hierarchy source's PivotID text names on a parent showing `mesh`: a non-zero
// decimal number (the whole text or a prefix) is the pivot itself; any other text, "0" included,
// names a bone of the mesh's skeleton, whose name hash is the pivot. False when the mesh holds no
// such bone (the entity then stays a root).
bool ResolvePivotID(const char* text, const EntityVisualObject& mesh, int32_t& pivot);

}  // namespace tsr
