#pragma once
// WorldBookkeeping: the books a world keeps on its entities, as the entity
// runtime maintains them: the event registry of the roots that need
// per-frame events, the name map, the eight ID-sorted entity lists, the
// delete queue, the camera slots, the initialisation of new entities and
// their creation from entity source trees. The world derives from it and
// supplies its spatial index (link operations) and what it does once an
// entity is queued for deletion.
//
//   class GameWorld : public WorldBookkeeping { ...the link operations... };
//   GameWorld world("main");
//   uint32_t made = world.CreateEntities(creator, layer, identity, identity, nullptr, nullptr);
//   world.InitEntities(creator.init_entities, &progress);

#include <cstdint>
#include <memory>
#include <utility>

#include "entity_runtime/entities/entity_transform.h"
#include "entity_runtime/prefabs/entity_spawn.h"
#include "entity_runtime/world/entity_visual_world.h"
#include "entity_runtime/world/entity_world.h"
#include "entity_runtime/world/world_camera.h"
#include "entity_runtime/world/world_entity_registry.h"
#include "entity_runtime/world/world_weak_ref.h"
#include "system/containers/generic_array.h"
#include "system/containers/hash_map.h"
#include "system/strings/dyn_string.h"
#include "system/threads/spin_lock.h"

namespace tsr {

class BaseContainer;
class Entity;

// A name map key: the name (shared) and the entity it names, so that a
// rename finds the entity's own entry among equal names.
struct EntityNameKey {
  DynStringBase name;
  const Entity* entity;
};

struct EntityNameKeyTraits {
  // Several entities may carry one name.
  static constexpr bool kInsertAlwaysAdds = true;
  static uint32_t Hash(const EntityNameKey& key) { return HashTextKey(key.name.data()); }
  static uint32_t Hash(const char* text) { return HashTextKey(text); }
  static bool Equal(const EntityNameKey& key, const char* text);
  static bool Equal(const EntityNameKey& a, const EntityNameKey& b) {
    return a.entity == b.entity && Equal(a, b.name.data());
  }
};

class WorldBookkeeping : public EntityWorld {
 public:
  static constexpr uint32_t kIdListCount = 8;
  static constexpr uint32_t kIdListShift = 61;
  static constexpr uint32_t kCameraSlotCount = 8;

  // An ID list: the entities of one value of the top three ID bits, sorted
  // by ID, and the last ID issued for it.
  struct IdList {
    uint64_t last_issued = 0;
    GenericArray<Entity*> entities;
  };

  explicit WorldBookkeeping(const char* name);
  ~WorldBookkeeping() override;

  const DynStringBase& GetName() const { return name_; }

  // The world's weak handle, made on first need; it reads null once the world is destroyed.
  WorldWeakRef* GetWeakRef();
  // Drawing of the world is skipped while either lock is held.
  bool IsDrawable() const { return update_lock == 0 && hierarchy_lock == 0; }

  // --- Event registry ---------------------------------------------------
  bool IsUpdateLocked() const override { return update_lock != 0; }
  bool IsHierarchyLocked() const override { return hierarchy_lock != 0; }
  // Adds the entity's masks to its ancestors' children masks and registers
  // its root; nothing while the hierarchy is locked or the entity is dying.
  void RegisterEntityEvents(Entity* entity) override;
  // Unregisters the entity's root unless something else in the root's
  // subtree (or, without force, below the entity) still needs frame events.
  void UnregisterEntityEvents(Entity* entity, bool force) override;
  void UpdateEntityEventMask(Entity* root) override;
  // A root that lost a subtree: unregistered when nothing left in it needs
  // frame events, else its stored mask follows what is left.
  void ReevaluateEntityEvents(Entity* former_root) override;
  WorldEntityRegistry& GetEventRegistry() { return registry_; }

  // --- Names and IDs ----------------------------------------------------
  // Drops the entity's entry under its old name, stores the new name and
  // inserts (new name, entity), also for an empty name or a name in use.
  void RenameEntity(Entity* entity, const char* new_name) override;
  // The first entity found under the name, or null.
  Entity* FindEntityByName(const char* name);
  uint32_t CountEntitiesNamed(const char* name);
  // Enters the entity into the ID list of its ID (which it then counts as
  // issued); false when another entity has that ID.
  bool AddEntityID(Entity* entity);
  void RemoveEntityID(Entity* entity);
  Entity* FindEntityByID(uint64_t id);
  // Whether the ID is not above the last one issued for its list.
  bool IsEntityIDIssued(uint64_t id) const;
  const IdList& GetIdList(uint32_t index) const { return id_lists_[index]; }
  // The next ID of the current counter.
  uint64_t TakeFreshID();

  // --- Deletion -----------------------------------------------------------
  void QueueEntityDelete(Entity* entity) override { delete_queue.Push(entity); }
  // Drops the entity's entries in the event registry, the name map and its
  // ID list. The delete queue is the world's to empty: it is not touched.
  void OnEntityDestroyed(Entity* entity) override;

  // --- Making and initialising entities ---------------------------------
  // Sends INIT to each entity in order inside log scopes, reporting
  // progress about a hundred times.
  void InitEntities(const GenericArray<Entity*>& entities, EntityInitProgress* progress);
  // Makes the entities of the source tree below `source` through the
  // creator; answers how many were made. A source tree that contains an
  // instance of itself is expanded once: the repeated subtree is logged and
  // skipped.
  uint32_t CreateEntities(EntitySpawnHandler& creator, BaseContainer* source,
                          const EntityTransform& world_transform,
                          const EntityTransform& local_transform, BaseContainer* owning_source,
                          Entity* parent);

  // --- Visual slot ------------------------------------------------------
  // The world owns its visual record; setting one destroys the previous.
  EntityVisualWorld* GetVisualWorld() override { return visual_.get(); }
  void SetVisualWorld(std::unique_ptr<EntityVisualWorld> visual) { visual_ = std::move(visual); }

  // --- Cameras ------------------------------------------------------------
  // The camera of the slot when it is in use, else null.
  WorldCamera* GetCamera(int32_t slot);
  // Puts a camera into a slot (null frees it).
  void SetCamera(int32_t slot, WorldCamera* camera);
  // The screen point (x, y, depth) of a world position on a screen of
  // width x height pixels; camera -1 is the current camera; (0, 0, 0) when
  // the camera has no view.
  Vector3 ProjectWorldToScreen(const Vector3& position, float width, float height, int32_t camera);
  // The world position of a pixel point, its view direction into
  // `direction`; the same camera rule (both zero without a view).
  Vector3 ProjectScreenToWorld(float x, float y, float width, float height, Vector3& direction,
                               int32_t camera);

  uint8_t update_lock = 0;
  uint8_t hierarchy_lock = 0;
  // While set, CreateEntities hands new entities to the handler instead of
  // updating them.
  uint8_t deferred_init = 0;
  EntityDeferredInit* deferred_init_handler = nullptr;
  uint64_t id_counters[kIdListCount] = {};
  uint32_t current_id_counter = 0;
  int32_t current_camera = 0;
  GenericArray<Entity*> delete_queue;

 private:
  struct CameraSlot {
    bool in_use = false;
    WorldCamera* camera = nullptr;
  };

  uint32_t CreateEntitiesBelow(EntitySpawnHandler& creator, BaseContainer* source,
                               const EntityTransform& world_transform,
                               const EntityTransform& local_transform, BaseContainer* owning_source,
                               Entity* parent);
  static uint32_t FindInList(const IdList& list, uint64_t id, bool* found);

  DynStringBase name_;
  RefPtr<WorldWeakRef> weak_ref_;
  WorldEntityRegistry registry_;
  // Guards the name map and the ID lists (always taken as a writer here).
  SpinLock spin_;
  HashMap<EntityNameKey, Entity*, EntityNameKeyTraits> names_;
  IdList id_lists_[kIdListCount];
  CameraSlot cameras_[kCameraSlotCount];
  // The children holders being expanded on the current CreateEntities path.
  GenericArray<BaseContainer*> expanding_;
  std::unique_ptr<EntityVisualWorld> visual_;
};

// Walks the entities that need per-frame work: the registered roots from
// the last to the first, each root's subtree in reverse pre-order. The caller
// runs handlers between steps: roots registered or dropped meanwhile move the
// walk to the next root below the last one visited, and entities deleted
// meanwhile are passed over.
//
//   for (WorldEntityIterator it(world); !it.IsDone(); it.Next()) Tick(it.Get());
class WorldEntityIterator {
 public:
  explicit WorldEntityIterator(WorldBookkeeping& world) { Begin(world); }
  WorldEntityIterator(const WorldEntityIterator&) = delete;
  WorldEntityIterator& operator=(const WorldEntityIterator&) = delete;

  void Begin(WorldBookkeeping& world);
  void Next();
  bool IsDone() const { return stack_.IsEmpty(); }
  // The current entity; null when done.
  Entity* Get() const { return stack_.IsEmpty() ? nullptr : stack_.Back(); }

 private:
  void PushSubtree(Entity* entity);

  WorldBookkeeping* world_ = nullptr;
  uint32_t root_index_ = 0;
  // The root visited last; only its address is used, to find the next one.
  const Entity* last_root_ = nullptr;
  GenericArray<Entity*> stack_;
};

}  // namespace tsr
