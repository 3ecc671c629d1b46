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
#include <unordered_map>
#include <vector>

#include "entity_runtime/components/entity_physics.h"
#include "physics/query/layer_matrix.h"
#include "physics/world/physics_world_lock.h"
#include "physics/world/simulated_body.h"

class btCollisionObject;
class btDiscreteDynamicsWorld;
class btRigidBody;
class btTypedConstraint;
class btIDebugDraw;
class btVector3;

namespace tsr {

class Entity;
class PhysicsSettings;
class EngineDynamicsWorld;

// Names one ignored pair of a world; kNoIgnoreCollision names none.
using IgnoreCollisionHandle = uint64_t;
inline constexpr IgnoreCollisionHandle kNoIgnoreCollision = 0;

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

  // A rigid body in the world joins (true) or leaves the bodies the step moves.
  void SetRigidBodyMoving(btRigidBody* body, bool moving);

  // --- The step ------------------------------------------------------------------
  // Fixed steps per second and the most fixed steps one update runs (the settings' Ticks and
  // Iterations); values below 1 count as 1.
  void SetStepRate(uint32_t ticks, uint32_t iterations);
  uint32_t GetTicks() const { return ticks_; }
  uint32_t GetIterations() const { return iterations_; }
  // Advances the simulation by `elapsed` seconds in fixed steps under the lock, then writes the
  // moved bodies back to their entities (on this thread) and sends SIMULATE, then POSTSIMULATE,
  // to the listed entities. Returns the number of fixed steps; a time that is not a positive
  // finite number runs none.
  int Step(float elapsed);
  // From a body's motion state during the step: the body has a new transform to deliver.
  void RecordSimulated(SimulatedBody* body);
  // A body that goes before its transform was delivered.
  void ForgetSimulated(SimulatedBody* body);

  // --- Joints (the world owns the joints added to it) -------------------------------
  // Adds the joint under the lock; `no_collision` keeps its two bodies from colliding.
  void AddJoint(btTypedConstraint* joint, bool no_collision);
  // Removes and deletes a joint of this world; false for any other pointer, which is not read.
  bool DestroyJoint(btTypedConstraint* joint);
  // Every joint of the body goes with it (the body is about to go). The world finds them in its
  // own list: the library lists a joint on its bodies only when it keeps them from colliding.
  void DestroyJointsOf(btRigidBody* body);
  size_t GetJointCount() const { return joints_.size(); }

  // --- Ignored pairs -------------------------------------------------------------
  // The two objects no longer meet; returns the pair's handle (the one it has when it is
  // already listed), kNoIgnoreCollision for a missing or single object.
  IgnoreCollisionHandle IgnoreCollision(btCollisionObject* a, btCollisionObject* b);
  // Lets the pair meet again; false when the handle names no pair (any more).
  bool RemoveIgnoreCollision(IgnoreCollisionHandle handle);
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
  void ForgetJointOf(const btRigidBody* body, btTypedConstraint* joint);

  PhysicsWorldLock lock_;
  std::unique_ptr<EngineDynamicsWorld> world_;
  std::vector<Entity*> simulate_;
  std::vector<Entity*> post_simulate_;
  std::vector<btTypedConstraint*> joints_;
  // The joints of each body (the library's fixed world body included), as added.
  std::unordered_map<const btRigidBody*, std::vector<btTypedConstraint*>> joints_of_;
  // Bodies the library moved in the running step; a body that goes leaves a null.
  std::vector<SimulatedBody*> simulated_;
  uint32_t ticks_ = 60;
  uint32_t iterations_ = 10;
};

// The physics of the entity's world; null without a world or when it has no physics.
PhysicsWorld* GetPhysicsWorld(const Entity* entity);

}  // namespace tsr
