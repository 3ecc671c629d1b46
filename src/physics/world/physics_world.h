#pragma once
// PhysicsWorld: the physics of one game world. It owns the physics library's dynamics world
// (with the engine's dispatcher: the layer matrix and the ignored pairs decide which pairs
// meet), the world lock, and the lists of entities that want the SIMULATE and POSTSIMULATE
// events. Every membership or broadphase change runs under the lock.
//
//   PhysicsWorld physics(GetPhysicsSettings());
//   { PhysicsWorldLock::Scoped guard(physics.GetLock()); physics.AddObject(body, 2, ~2); }

#include <cstdint>
#include <memory>
#include <vector>

#include "entity/runtime/components/entity_physics.h"
#include "physics/query/layer_matrix.h"
#include "physics/world/physics_world_lock.h"

class btCollisionObject;
class btDiscreteDynamicsWorld;
class btIDebugDraw;
class btVector3;

namespace tsr {

class Entity;
class PhysicsSettings;
class EngineDynamicsWorld;

class PhysicsWorld : public EntityPhysicsWorld {
 public:
  // Entity event bits the lists follow.
  static constexpr uint32_t kSimulateEvent = 0x40;
  static constexpr uint32_t kPostSimulateEvent = 0x80;
  // Bounds of a moving object whose squared extent reaches this take it out of the simulation.
  static constexpr float kAabbOverflowSq = 1e12f;
  // What every object's bounds grow by (the library's contact breaking threshold).
  static constexpr float kContactBreakingThreshold = 0.02f;

  // The layer matrix and gravity come from the settings when given.
  explicit PhysicsWorld(const PhysicsSettings* settings);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  btDiscreteDynamicsWorld* GetDynamicsWorld();
  PhysicsWorldLock& GetLock() { return lock_; }
  LayerMatrix& GetLayerMatrix();
  void SetDebugDrawer(btIDebugDraw* drawer);
  btIDebugDraw* GetDebugDrawer();

  // --- Membership (callers hold the lock) ------------------------------------
  void AddObject(btCollisionObject* object, int group, int mask);
  // A rigid body leaves the dynamics world's rigid-body list too.
  void RemoveObject(btCollisionObject* object);
  bool Contains(const btCollisionObject* object) const;

  // Re-creates the object's broadphase entry under the lock so that changed layers, flags or
  // bounds take effect; nothing (and no lock) for an object outside the broadphase.
  void RefreshBroadphaseEntry(btCollisionObject* object);
  // Computes the object's bounds (scaled, grown by the contact threshold) and hands them to the
  // broadphase under the lock, unless they overflow (see kAabbOverflowSq).
  void UpdateObjectAabb(btCollisionObject* object);
  void ComputeObjectAabb(const btCollisionObject* object, btVector3& min, btVector3& max);
  // Without the lock: the world's own bounds pass calls it for every object.
  void ApplyObjectAabb(btCollisionObject* object, const btVector3& min, const btVector3& max);

  // --- Ignored pairs -------------------------------------------------------------
  void AddIgnoredPair(btCollisionObject* a, btCollisionObject* b);
  bool IsIgnoredPair(const btCollisionObject* a, const btCollisionObject* b) const;
  // Clears every side naming the object; a pair goes once both sides are clear.
  void RemoveIgnoredObject(btCollisionObject* object);
  size_t GetIgnoredPairCount() const;

  // --- Event lists (address order, no duplicates) ---------------------------------
  // Follows the SIMULATE and POSTSIMULATE bits from the old mask to the new one, under the lock.
  void UpdateSimulateEvents(Entity* entity, uint32_t old_mask, uint32_t new_mask);
  const std::vector<Entity*>& GetSimulateList() const { return simulate_; }
  const std::vector<Entity*>& GetPostSimulateList() const { return post_simulate_; }

 private:
  PhysicsWorldLock lock_;
  std::unique_ptr<EngineDynamicsWorld> world_;
  std::vector<Entity*> simulate_;
  std::vector<Entity*> post_simulate_;
};

// The physics of the entity's world; null without a world or when it has no physics.
PhysicsWorld* GetPhysicsWorld(const Entity* entity);

}  // namespace tsr
