#pragma once
// A small world for the bookkeeping tests: it records the calls that belong
// to the world's own machinery (links, deletions) and destroys what its
// delete queue holds; an entity class that counts what the runtime asks of
// it; a factory and a creator driven by tables.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "entity/entity_test_classes.h"
#include "entity/sources/entity_source.h"
#include "entity_runtime/components/entity_events.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/entities/entity_class.h"
#include "entity_runtime/entity_test_support.h"
#include "entity_runtime/prefabs/entity_prefab_data.h"
#include "entity_runtime/prefabs/entity_spawn.h"
#include "entity_runtime/world/world_bookkeeping.h"
#include "reflection/containers/base_container.h"

namespace tsr::test {

class BookkeepingWorld : public WorldBookkeeping {
 public:
  BookkeepingWorld() : WorldBookkeeping("test world") {}
  ~BookkeepingWorld() override { DestroyQueued(); }

  void DestroyQueued() { DestroyQueuedEntities(delete_queue); }

  void LinkEntity(Entity* entity) override { calls.push_back("link"); }
  void UnlinkEntity(Entity* entity) override { calls.push_back("unlink"); }
  void UpdateEntityLink(Entity* entity) override { calls.push_back("update link"); }
  void OnEntityDeleted(Entity* entity) override { calls.push_back("deleted"); }

  bool IsRegistered(Entity* root) {
    const bool flagged = (root->GetFlags() & Entity::EVENTS_REGISTERED) != 0;
    const bool listed = GetEventRegistry().FindMask(root) != 0 || HasEntry(root);
    EXPECT_EQ(flagged, listed) << "the flag and the registry agree";
    return listed;
  }
  bool HasEntry(Entity* root) {
    for (uint32_t i = 0; i < GetEventRegistry().GetCount(); ++i) {
      if (GetEventRegistry().GetEntry(i).root == root) return true;
    }
    return false;
  }

  std::vector<std::string> calls;
};

// The entity class of the runtime tests: health, components array, tags;
// counts the prefab data it makes, the collections and validations it runs.
struct CountingEntityClass : EntityClass {
  enum : uint32_t { kHealth, kComponents, kTags };

  explicit CountingEntityClass(BaseClass* component) : EntityClass("TestEntity", nullptr) {
    DeclareVariable(*this, VariableType::kInteger, "health");
    DeclareVariable(*this, VariableType::kObjectArray, "components", component);
    DeclareVariable(*this, VariableType::kIntegerArray, "tags");
  }
  RefPtr<BaseContainer> CreateContainer(const ResourceName& name) override {
    return RefPtr<BaseContainer>(new EntitySource(this, name));
  }
  RefPtr<EntityPrefabData> CreatePrefabData(EntitySource* source) override {
    ++prefab_data_made;
    return EntityClass::CreatePrefabData(source);
  }
  void CollectComponents(EntitySource* source, GenericArray<EntityComponentItem>& items,
                         int32_t parent_index) override {
    ++collections;
    const uint32_t first = items.Count();
    EntityClass::CollectComponents(source, items, parent_index);
    if (!parent_of) return;
    for (uint32_t i = first; i < items.Count(); ++i)
      items[i].parent_index = parent_of(items[i].source);
  }
  bool ValidateComponents(EntitySource* source, EntitySource* instance,
                          const GenericArray<EntityComponentItem>& items) override {
    ++validations;
    return accept;
  }
  // Ancestors named in files are the prefabs the test put here.
  RefPtr<BaseContainer> LoadAncestor(ContainerSerializeInput& adapter,
                                     const ResourceName& name) const override {
    const char* path = ResourceName::GetPath(name).data();
    auto found = prefabs.find(path != nullptr ? path : "");
    return found != prefabs.end() ? RefPtr<BaseContainer>(found->second) : nullptr;
  }
  // Children stand one unit further along x than their parent.
  void GetChildTransform(EntityWorld* world, BaseContainer* child, bool in_world,
                         EntityTransform& local) override {
    local.matrix.position.x = 1.0f;
  }

  std::map<std::string, BaseContainer*> prefabs;
  // The parent index of a collected component source; -1 for all without it.
  std::function<int32_t(BaseContainer*)> parent_of;
  int prefab_data_made = 0;
  int collections = 0;
  int validations = 0;
  bool accept = true;
};

// Makes a plain entity per spawn record, joined to the world and to its
// parent.
class TestFactory : public EntityFactory {
 public:
  Entity* CreateEntity(const EntitySpawnParams& params) override {
    auto* entity = new Entity();
    if (in_world) entity->SetWorld(params.world);
    entity->SetID(params.id);
    entity->AssignWorldTransform(*params.world_transform, false);
    if (params.parent != nullptr) {
      params.parent->AddChild(entity, -1, true, params.local_transform, false);
    }
    made.push_back(entity);
    names.push_back(ResourceName::GetPath(params.source->GetName()).data() ?: "");
    if (init_names.count(names.back()) != 0) entity->SetEventMask(EntityEvents::INIT);
    return entity;
  }
  // Off: the entities stand outside the world, so that a delete destroys them at once.
  bool in_world = true;
  std::vector<Entity*> made;
  std::vector<std::string> names;
  // Entities made from sources of these names ask for INIT.
  std::set<std::string> init_names;
};

// Creates and descends everywhere except where `decide` says otherwise.
class TestCreator : public EntitySpawnHandler {
 public:
  void Decide(EntitySpawnDecision& out, BaseContainer* source, BaseContainer* owning_source,
              bool found_entity_source, bool is_instance_root, bool not_own_instance) override {
    out.source = source;
    out.create = true;
    out.descend = true;
    if (decide) decide(out, source);
  }
  void OnEntityCreated(BaseContainer* source, Entity* entity) override {
    ++created;
    if (on_created) on_created(entity);
  }

  std::function<void(EntitySpawnDecision&, BaseContainer*)> decide;
  std::function<void(Entity*)> on_created;
  int created = 0;
};

}  // namespace tsr::test
