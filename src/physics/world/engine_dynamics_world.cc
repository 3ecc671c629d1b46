/*
 * Decides which candidate pairs collide and adapts Bullet's near pass, bounds pass and list of
 * moving bodies to the engine. For an overlapping pair the near callback asks
 * EngineDispatcher::needsCollision, which tests layers and then the ignored-pair table, and runs
 * the collision algorithm on the solver shapes. The table and the body records share a count of
 * pairs per body, so adding or dropping a pair must change both. The bounds pass leaves measuring
 * and storing to the owning PhysicsWorld.
 */
#include "physics/world/internal/engine_dynamics_world.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#include <algorithm>

#include "physics/world/internal/body_record_inline.h"
#include "physics/world/physics_world.h"

namespace tsr {
namespace {

// The library's near pass, meeting each object with its scaled shape.
void ScaledNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                        const btDispatcherInfo& info) {
  auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  if (!dispatcher.needsCollision(a, b)) return;
  btCollisionObjectWrapper wrap_a(nullptr, inline_record::SolverShapeOf(a), a,
                                  a->getWorldTransform(), -1, -1);
  btCollisionObjectWrapper wrap_b(nullptr, inline_record::SolverShapeOf(b), b,
                                  b->getWorldTransform(), -1, -1);
  // The algorithm is picked from the two wrapped shapes and stays cached on the pair, so a new
  // kind of shape needs the pair cleaned first, as PhysicsWorld::RefreshBroadphaseEntry does.
  if (pair.m_algorithm == nullptr) {
    pair.m_algorithm =
        dispatcher.findAlgorithm(&wrap_a, &wrap_b, nullptr, BT_CONTACT_POINT_ALGORITHMS);
  }
  if (pair.m_algorithm == nullptr) return;
  btManifoldResult result(&wrap_a, &wrap_b);
  if (info.m_dispatchFunc == btDispatcherInfo::DISPATCH_DISCRETE) {
    pair.m_algorithm->processCollision(&wrap_a, &wrap_b, info, &result);
    return;
  }
  // Outside discrete dispatch the shared time of impact is only lowered: with 0.8 stored, a pair
  // giving 0.3 sets 0.3 and a later 0.5 leaves it.
  const btScalar impact = pair.m_algorithm->calculateTimeOfImpact(a, b, info, &result);
  if (info.m_timeOfImpact > impact) info.m_timeOfImpact = impact;
}

}  // namespace

IgnoredPairTable::~IgnoredPairTable() {
  for (std::vector<Entry>& bucket : buckets_) {
    for (Entry& entry : bucket) delete entry.pair;
  }
}

uint64_t IgnoredPairTable::KeyOf(const btCollisionObject* a, const btCollisionObject* b) {
  const auto x = reinterpret_cast<uintptr_t>(a);
  const auto y = reinterpret_cast<uintptr_t>(b);
  // The same key whichever object comes first.
  return static_cast<uint64_t>(std::min(x, y)) * 0x9E3779B97F4A7C15ull ^ std::max(x, y);
}

uint64_t IgnoredPairTable::Add(btCollisionObject* a, btCollisionObject* b) {
  if (a == nullptr || b == nullptr || a == b) return 0;
  const uint64_t key = KeyOf(a, b);
  std::vector<Entry>& bucket = buckets_[BucketOf(key)];
  for (const Entry& entry : bucket) {
    const Pair& pair = *entry.pair;
    // Equal keys do not prove a match, since different pairs may hash alike, so the pointers are
    // compared in both orders.
    if (entry.key == key && ((pair.a == a && pair.b == b) || (pair.a == b && pair.b == a))) {
      return entry.handle;
    }
  }
  const uint64_t handle = next_handle_++;
  bucket.push_back(Entry{key, new Pair{a, nullptr, b}, handle});
  // Both bodies count the pair, which lets needsCollision skip the lookup for a body with none.
  for (btCollisionObject* side : {a, b}) {
    if (PhysicsBodyRecord* record = BodyRecordOf(side)) ++record->ignored_pairs;
  }
  return handle;
}

bool IgnoredPairTable::Remove(uint64_t handle) {
  if (handle == 0) return false;
  // A handle does not tell its bucket, so the search may walk them all.
  for (std::vector<Entry>& bucket : buckets_) {
    for (size_t i = 0; i < bucket.size(); ++i) {
      if (bucket[i].handle != handle) continue;
      Pair* pair = bucket[i].pair;
      for (btCollisionObject* side : {pair->a, pair->b}) {
        PhysicsBodyRecord* record = BodyRecordOf(side);
        if (record != nullptr && record->ignored_pairs > 0) --record->ignored_pairs;
      }
      delete pair;
      bucket.erase(bucket.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}

bool IgnoredPairTable::Contains(const btCollisionObject* a, const btCollisionObject* b) const {
  const uint64_t key = KeyOf(a, b);
  for (const Entry& entry : buckets_[BucketOf(key)]) {
    if (entry.key != key) continue;
    const Pair& pair = *entry.pair;
    if ((pair.a == a && pair.b == b) || (pair.a == b && pair.b == a)) return true;
  }
  return false;
}

// A half-cleared pair keeps its handle and still adds to Count, but it no longer matches two real
// objects in Contains.
void IgnoredPairTable::RemoveObject(btCollisionObject* object) {
  PhysicsBodyRecord* record = BodyRecordOf(object);
  for (std::vector<Entry>& bucket : buckets_) {
    for (size_t i = 0; i < bucket.size();) {
      Pair& pair = *bucket[i].pair;
      bool cleared = false;
      if (pair.a == object) {
        pair.a = nullptr;
        cleared = true;
      }
      if (pair.b == object) {
        pair.b = nullptr;
        cleared = true;
      }
      if (cleared && record != nullptr && record->ignored_pairs > 0) --record->ignored_pairs;
      // A pair stays while one side is still set.
      if (pair.a == nullptr && pair.b == nullptr) {
        delete bucket[i].pair;
        bucket.erase(bucket.begin() + static_cast<std::ptrdiff_t>(i));
        // The erase moved the next entry into slot i, so i must not advance.
        continue;
      }
      ++i;
    }
  }
}

size_t IgnoredPairTable::Count() const {
  size_t count = 0;
  for (const std::vector<Entry>& bucket : buckets_) count += bucket.size();
  return count;
}

bool EngineDispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
  if (!btCollisionDispatcher::needsCollision(a, b)) return false;
  const PhysicsBodyRecord* first = inline_record::RecordOf(a);
  const PhysicsBodyRecord* second = inline_record::RecordOf(b);
  if (first != nullptr && second != nullptr &&
      !LayersInteract(layer_matrix, first->layer_mask, second->layer_mask, 0)) {
    return false;
  }
  // A count of zero means the object is in no pair; an object without a record has no count and
  // must be looked up. Counts of 2 and 0 make this false, and the pair collides without a lookup.
  const bool listed = (first == nullptr || first->ignored_pairs > 0) &&
                      (second == nullptr || second->ignored_pairs > 0);
  return !(listed && ignored_pairs.Contains(a, b));
}

EngineWorldParts::EngineWorldParts()
    : configuration(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher(std::make_unique<EngineDispatcher>(configuration.get())),
      broadphase(std::make_unique<btDbvtBroadphase>()),
      solver(std::make_unique<btSequentialImpulseConstraintSolver>()) {
  dispatcher->setNearCallback(ScaledNearCallback);
}

// EngineWorldParts is the first base, so the four parts exist when Bullet's constructor takes
// their raw pointers. The owner is itself still being constructed here, so its reference is stored
// and not used.
EngineDynamicsWorld::EngineDynamicsWorld(PhysicsWorld& owner)
    : btDiscreteDynamicsWorld(dispatcher.get(), broadphase.get(), solver.get(),
                              configuration.get()),
      owner_(owner) {}

void EngineDynamicsWorld::updateAabbs() {
  for (int i = 0; i < m_collisionObjects.size(); ++i) {
    btCollisionObject* object = m_collisionObjects[i];
    // As the library: inactive objects keep their bounds unless all are forced.
    if (!m_forceUpdateAllAabbs && !object->isActive()) continue;
    btVector3 min;
    btVector3 max;
    // Step already holds the world lock around this pass, hence these two calls and not
    // UpdateObjectAabb, which takes the lock itself.
    owner_.ComputeObjectAabb(object, min, max);
    owner_.ApplyObjectAabb(object, min, max);
  }
}

void EngineDynamicsWorld::SetMoving(btRigidBody* body, bool moving) {
  const int at = m_nonStaticRigidBodies.findLinearSearch(body);
  // findLinearSearch returns the array's size, not -1, for a missing body. Without this test a
  // body could be listed, and so integrated, twice.
  const bool listed = at < m_nonStaticRigidBodies.size();
  if (moving && !listed) m_nonStaticRigidBodies.push_back(body);
  if (!moving && listed) m_nonStaticRigidBodies.remove(body);
}

}  // namespace tsr
