#pragma once
// EntityWorld: what an entity asks of the world that owns it. The world's
// bookkeeping (event registry, spatial index, name map, delete queue) lives
// above this library and fills the interface in; an entity without a world
// skips every world step.

#include <cstdint>

namespace tsr {

class Entity;
class EntityPhysicsWorld;
class EntityVisualWorld;

class EntityWorld {
 public:
  virtual ~EntityWorld() = default;

  // While set, Entity::Update refuses.
  virtual bool IsUpdateLocked() const = 0;
  // While set, RemoveChild refuses and event (un)registration does nothing.
  virtual bool IsHierarchyLocked() const = 0;

  // The event registry: the root of `entity` needs per-frame events, or may no
  // longer need them (force: also when the entity's descendants still do).
  virtual void RegisterEntityEvents(Entity* entity) = 0;
  virtual void UnregisterEntityEvents(Entity* entity, bool force) = 0;
  // The combined mask of a registered root's subtree changed.
  virtual void UpdateEntityEventMask(Entity* root) = 0;
  // `former_root` lost a subtree that took its per-frame events along: its
  // registration is to be decided again from what remains.
  virtual void ReevaluateEntityEvents(Entity* former_root) = 0;

  // The spatial index.
  virtual void LinkEntity(Entity* entity) = 0;
  virtual void UnlinkEntity(Entity* entity) = 0;
  virtual void UpdateEntityLink(Entity* entity) = 0;

  // The name map: drop the entry (old name, entity), store the new name
  // (Entity::StoreName) and insert (new name, entity), under the world's lock.
  virtual void RenameEntity(Entity* entity, const char* new_name) = 0;

  // A deleted entity joins the delete queue; the world destroys it later.
  virtual void QueueEntityDelete(Entity* entity) = 0;
  virtual void OnEntityDeleted(Entity* entity) = 0;
  // The entity's memory is about to be freed (its destructor runs, however
  // it was destroyed): nothing the world keeps may name it any longer.
  virtual void OnEntityDestroyed(Entity* entity) = 0;

  // The world's physics, or null when it has none.
  virtual EntityPhysicsWorld* GetPhysicsWorld() { return nullptr; }
  // The world's visual record, or null when it has none.
  virtual EntityVisualWorld* GetVisualWorld() { return nullptr; }
};

}  // namespace tsr
