/*
 * Runs one game world's physics: steps Bullet's dynamics world, carries the results back to the
 * entities and keeps the joint, ignored-pair and event lists. During a step, bodies report new
 * transforms through RecordSimulated while the lock is held; after its release they are delivered,
 * and then the two events go out. Bounds pass from ComputeObjectAabb, which measures, to
 * ApplyObjectAabb, which stores them or disables the object. Joints must go before the bodies they
 * connect, because their removal reads both bodies.
 */
#include "physics/world/physics_world.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "entity_runtime/components/entity_events.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/world/entity_world.h"
#include "physics/query/bullet_convert.h"
#include "physics/query/single_object_query.h"
#include "physics/settings/physics_settings.h"
#include "physics/world/internal/body_record_inline.h"
#include "physics/world/internal/engine_dynamics_world.h"
#include "system/log/log.h"

namespace tsr {
namespace {

// The overflow message is given once per process.
std::atomic<bool> g_overflow_reported{false};

// The lists are ordered by address, which the binary search in SendToListed relies on. An entity
// already present is left alone, so it gets each event once.
void InsertSorted(std::vector<Entity*>& list, Entity* entity) {
  const auto at = std::lower_bound(list.begin(), list.end(), entity);
  if (at == list.end() || *at != entity) list.insert(at, entity);
}

void EraseSorted(std::vector<Entity*>& list, Entity* entity) {
  const auto at = std::lower_bound(list.begin(), list.end(), entity);
  if (at != list.end() && *at == entity) list.erase(at);
}

// Only a change of the bit touches the list. Going from mask 0x40 to 0xC0 inserts the entity for
// bit 0x80 and does nothing for bit 0x40.
void FollowBit(std::vector<Entity*>& list, Entity* entity, uint32_t bit, uint32_t old_mask,
               uint32_t new_mask) {
  const bool was = (old_mask & bit) != 0;
  const bool is = (new_mask & bit) != 0;
  if (was && !is) EraseSorted(list, entity);
  if (!was && is) InsertSorted(list, entity);
}

// Sends a per-step event to the entities of a list. The handlers may change the list and
// destroy entities: the walk holds every listed entity and sends only to those still listed.
template <class Payload>
void SendToListed(const std::vector<Entity*>& list, const Payload& payload) {
  const std::vector<Entity*> snapshot = list;
  for (Entity* entity : snapshot) entity->AddHold();
  for (Entity* entity : snapshot) {
    // This searches the live list, not the snapshot: an entity that a handler took off is skipped,
    // and one it added waits for the next Step.
    if (!std::binary_search(list.begin(), list.end(), entity)) continue;
    entity->SendEvent(payload);
  }
  // Ending a hold may destroy an entity that a handler deleted.
  for (Entity* entity : snapshot) entity->EndHold();
}

}  // namespace

PhysicsWorld::PhysicsWorld(const PhysicsSettings* settings)
    : world_(std::make_unique<EngineDynamicsWorld>(*this)) {
  // Without settings, Bullet's own gravity, 60 ticks and 10 iterations stay in force, and the
  // layer matrix keeps the zeros the dispatcher filled in.
  if (settings != nullptr) {
    GetLayerMatrix() = settings->GetLayerMatrix();
    btVector3 gravity;
    ToBullet(settings->GetGravity(), gravity);
    world_->setGravity(gravity);
    SetStepRate(settings->GetTicks(), settings->GetIterations());
  }
}

PhysicsWorld::~PhysicsWorld() {
  // The bodies of the joints must still exist here, since Bullet's removeConstraint also takes the
  // joint off both of them.
  for (btTypedConstraint* joint : joints_) {
    world_->removeConstraint(joint);
    delete joint;
  }
}

btDiscreteDynamicsWorld* PhysicsWorld::GetDynamicsWorld() {
  return world_.get();
}

LayerMatrix& PhysicsWorld::GetLayerMatrix() {
  return world_->GetEngineDispatcher().layer_matrix;
}

void PhysicsWorld::SetDebugDrawer(btIDebugDraw* drawer) {
  world_->setDebugDrawer(drawer);
}

btIDebugDraw* PhysicsWorld::GetDebugDrawer() {
  return world_->getDebugDrawer();
}

void PhysicsWorld::AddObject(btCollisionObject* object, int group, int mask) {
  // Bullet's addRigidBody also applies the world's gravity and lists a non-static body for
  // integration, which addCollisionObject does not do.
  if (btRigidBody* body = btRigidBody::upcast(object)) {
    world_->addRigidBody(body, group, mask);
  } else {
    world_->addCollisionObject(object, group, mask);
  }
}

void PhysicsWorld::RemoveObject(btCollisionObject* object) {
  // The dynamics world's remove also takes a rigid body off its body list.
  world_->removeCollisionObject(object);
}

bool PhysicsWorld::Contains(const btCollisionObject* object) const {
  // Bullet keeps this index on the object and sets it to -1 outside a world, so no search is
  // needed.
  return object->getWorldArrayIndex() >= 0;
}

void PhysicsWorld::RefreshBroadphaseEntry(btCollisionObject* object) {
  if (object->getBroadphaseHandle() == nullptr) return;
  PhysicsWorldLock::Scoped guard(lock_);
  btBroadphaseInterface* broadphase = world_->getBroadphase();
  btDispatcher* dispatcher = world_->getDispatcher();
  btBroadphaseProxy* proxy = object->getBroadphaseHandle();
  // Cleaning frees the algorithms and contacts cached on the object's pairs. The filter bits are
  // read before destroyProxy, because they live in the proxy it frees.
  broadphase->getOverlappingPairCache()->cleanProxyFromPairs(proxy, dispatcher);
  const int group = proxy->m_collisionFilterGroup;
  const int mask = proxy->m_collisionFilterMask;
  broadphase->destroyProxy(proxy, dispatcher);
  object->setBroadphaseHandle(nullptr);
  btVector3 min;
  btVector3 max;
  ComputeObjectAabb(object, min, max);
  object->setBroadphaseHandle(broadphase->createProxy(
      min, max, object->getCollisionShape()->getShapeType(), object, group, mask, dispatcher));
}

void PhysicsWorld::ComputeObjectAabb(const btCollisionObject* object, btVector3& min,
                                     btVector3& max) {
  const float scale = inline_record::ScaleOf(object);
  const btVector3 grow(kContactBreakingThreshold, kContactBreakingThreshold,
                       kContactBreakingThreshold);
  ScaledAabb(object->getCollisionShape(), object->getWorldTransform(), scale, min, max);
  min -= grow;
  max += grow;
  const btRigidBody* body = btRigidBody::upcast(object);
  // With continuous detection the box also covers the interpolation transform. On one axis, bounds
  // of -1 to 1 grow to -1.02 to 1.02; moved bounds of 2 to 4 then stretch them to -1.02 to 4.02.
  if (world_->getDispatchInfo().m_useContinuous && body != nullptr &&
      !object->isStaticOrKinematicObject()) {
    btVector3 moved_min;
    btVector3 moved_max;
    ScaledAabb(object->getCollisionShape(), body->getInterpolationWorldTransform(), scale,
               moved_min, moved_max);
    min.setMin(moved_min - grow);
    max.setMax(moved_max + grow);
  }
}

void PhysicsWorld::ApplyObjectAabb(btCollisionObject* object, const btVector3& min,
                                   const btVector3& max) {
  if (object->getBroadphaseHandle() == nullptr) return;
  // The limit applies to the squared diagonal, so 1e12 is a diagonal of a million units. Static
  // objects are exempt, and an overflowing object keeps its previous broadphase bounds.
  if (!object->isStaticObject() && (max - min).length2() >= kAabbOverflowSq) {
    object->setActivationState(DISABLE_SIMULATION);
    btIDebugDraw* drawer = world_->getDebugDrawer();
    // The drawer is tested first, so an overflow without one does not use up the single report.
    if (drawer != nullptr && !g_overflow_reported.exchange(true)) {
      const PhysicsBodyRecord* record = BodyRecordOf(object);
      const Entity* owner = record != nullptr ? record->owner : nullptr;
      LogPrintf(WARNING, PHYSICS, "%s: Overflow in AABB, object removed from simulation",
                owner != nullptr ? DescribeEntity(owner).c_str() : "(none)");
      drawer->reportErrorWarning("Overflow in AABB, object removed from simulation");
    }
    return;
  }
  world_->getBroadphase()->setAabb(object->getBroadphaseHandle(), min, max,
                                   world_->getDispatcher());
}

void PhysicsWorld::UpdateObjectAabb(btCollisionObject* object) {
  btVector3 min;
  btVector3 max;
  ComputeObjectAabb(object, min, max);
  PhysicsWorldLock::Scoped guard(lock_);
  ApplyObjectAabb(object, min, max);
}

void PhysicsWorld::SetRigidBodyMoving(btRigidBody* body, bool moving) {
  if (!Contains(body)) return;
  PhysicsWorldLock::Scoped guard(lock_);
  world_->SetMoving(body, moving);
}

void PhysicsWorld::SetStepRate(uint32_t ticks, uint32_t iterations) {
  // Step divides by the ticks, and Bullet takes a maximum of zero steps as a request for one
  // variable-length step, so neither may be 0.
  ticks_ = std::max<uint32_t>(ticks, 1);
  iterations_ = std::max<uint32_t>(iterations, 1);
}

int PhysicsWorld::Step(float elapsed) {
  if (!std::isfinite(elapsed) || elapsed <= 0.0f) return 0;
  int steps = 0;
  {
    PhysicsWorldLock::Scoped guard(lock_);
    // At 60 ticks and with no time left over, 0.055 s runs 3 steps and Bullet carries 0.005 s
    // forward. With 0.26 s, 15 steps are due, but the default limit runs 10 and the time of the
    // other five is dropped.
    steps = world_->stepSimulation(elapsed, static_cast<int>(iterations_),
                                   1.0f / static_cast<float>(ticks_));
  }
  // By index: a body that goes during a delivery leaves a null behind it.
  for (size_t i = 0; i < simulated_.size(); ++i) {
    SimulatedBody* body = simulated_[i];
    if (body == nullptr) continue;
    // The slot is cleared before the call, so nothing here points to the body if its delivery
    // destroys it. The loop rereads the size, so a body recorded meanwhile is delivered too.
    simulated_[i] = nullptr;
    body->DeliverSimulated();
  }
  simulated_.clear();
  // Both events go out even when no fixed step was due, and they carry the whole elapsed time.
  SendToListed(simulate_, SimulateEvent{elapsed});
  SendToListed(post_simulate_, PostSimulateEvent{elapsed});
  return steps;
}

void PhysicsWorld::RecordSimulated(SimulatedBody* body) {
  simulated_.push_back(body);
}

void PhysicsWorld::ForgetSimulated(SimulatedBody* body) {
  // Nulling keeps the positions stable for the loop in Step; erasing would shift the next body
  // into a slot already passed.
  std::replace(simulated_.begin(), simulated_.end(), body, static_cast<SimulatedBody*>(nullptr));
}

void PhysicsWorld::AddJoint(btTypedConstraint* joint, bool no_collision) {
  PhysicsWorldLock::Scoped guard(lock_);
  world_->addConstraint(joint, no_collision);
  joints_.push_back(joint);
  joints_of_[&joint->getRigidBodyA()].push_back(joint);
  if (&joint->getRigidBodyB() != &joint->getRigidBodyA()) {
    joints_of_[&joint->getRigidBodyB()].push_back(joint);
  }
}

void PhysicsWorld::ForgetJointOf(const btRigidBody* body, btTypedConstraint* joint) {
  const auto found = joints_of_.find(body);
  if (found == joints_of_.end()) return;
  std::vector<btTypedConstraint*>& list = found->second;
  list.erase(std::remove(list.begin(), list.end(), joint), list.end());
  if (list.empty()) joints_of_.erase(found);
}

bool PhysicsWorld::DestroyJoint(btTypedConstraint* joint) {
  const auto at = std::find(joints_.begin(), joints_.end(), joint);
  if (at == joints_.end()) return false;
  joints_.erase(at);
  ForgetJointOf(&joint->getRigidBodyA(), joint);
  ForgetJointOf(&joint->getRigidBodyB(), joint);
  {
    PhysicsWorldLock::Scoped guard(lock_);
    world_->removeConstraint(joint);
  }
  // Deleted last, since ForgetJointOf and removeConstraint still need the joint's bodies.
  delete joint;
  return true;
}

void PhysicsWorld::DestroyJointsOf(btRigidBody* body) {
  const auto found = joints_of_.find(body);
  if (found != joints_of_.end()) {
    // A copy: each destruction edits the lists.
    const std::vector<btTypedConstraint*> joints = found->second;
    // Destroying the body's last joint also erases its map entry, so found must not be used after
    // this loop.
    for (btTypedConstraint* joint : joints) DestroyJoint(joint);
  }
  // Constraints added to the library's world by other code still name the body: they leave the
  // world with it (they are not ours to delete).
  for (int i = body->getNumConstraintRefs() - 1; i >= 0; --i) {
    PhysicsWorldLock::Scoped guard(lock_);
    world_->removeConstraint(body->getConstraintRef(i));
  }
}

IgnoreCollisionHandle PhysicsWorld::IgnoreCollision(btCollisionObject* a, btCollisionObject* b) {
  return world_->GetEngineDispatcher().ignored_pairs.Add(a, b);
}

bool PhysicsWorld::RemoveIgnoreCollision(IgnoreCollisionHandle handle) {
  return world_->GetEngineDispatcher().ignored_pairs.Remove(handle);
}

bool PhysicsWorld::IsIgnoredPair(const btCollisionObject* a, const btCollisionObject* b) const {
  return world_->GetEngineDispatcher().ignored_pairs.Contains(a, b);
}

void PhysicsWorld::RemoveIgnoredObject(btCollisionObject* object) {
  world_->GetEngineDispatcher().ignored_pairs.RemoveObject(object);
}

size_t PhysicsWorld::GetIgnoredPairCount() const {
  return world_->GetEngineDispatcher().ignored_pairs.Count();
}

void PhysicsWorld::UpdateSimulateEvents(Entity* entity, uint32_t old_mask, uint32_t new_mask) {
  PhysicsWorldLock::Scoped guard(lock_);
  FollowBit(simulate_, entity, kSimulateEvent, old_mask, new_mask);
  FollowBit(post_simulate_, entity, kPostSimulateEvent, old_mask, new_mask);
}

PhysicsWorld* GetPhysicsWorld(const Entity* entity) {
  EntityWorld* world = entity != nullptr ? entity->GetWorld() : nullptr;
  if (world == nullptr) return nullptr;
  // The cast is unchecked, so an entity world may only hold a PhysicsWorld here; a null pointer
  // stays null.
  return static_cast<PhysicsWorld*>(world->GetPhysicsWorld());
}

}  // namespace tsr
