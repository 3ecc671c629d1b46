#pragma once
// The physics library's pieces as the engine changes them: a dispatcher that lets a pair meet
// only when their layers interact and the pair is not ignored, a table of ignored pairs, and a
// dynamics world whose bounds pass applies the body scale and the overflow rule.

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "physics/query/layer_matrix.h"

namespace tsr {

class PhysicsWorld;

// 256 buckets of {key, pair}; a pair names object A and object B, and each object counts how
// many pair sides name it.
class IgnoredPairTable {
 public:
  static constexpr size_t kBuckets = 256;

  ~IgnoredPairTable();
  // The pair's handle (the one it has when already listed); 0 for a missing or single object.
  uint64_t Add(btCollisionObject* a, btCollisionObject* b);
  bool Contains(const btCollisionObject* a, const btCollisionObject* b) const;
  // False when no pair has that handle (any more).
  bool Remove(uint64_t handle);
  void RemoveObject(btCollisionObject* object);
  size_t Count() const;

 private:
  struct Pair {
    btCollisionObject* a;
    void* reserved;
    btCollisionObject* b;
  };
  struct Entry {
    uint64_t key;
    Pair* pair;
    uint64_t handle;
  };
  static uint64_t KeyOf(const btCollisionObject* a, const btCollisionObject* b);
  static size_t BucketOf(uint64_t key) { return (key ^ (key >> 17) ^ (key >> 33)) % kBuckets; }

  // Handles are never reused, so a stale one names no later pair.
  uint64_t next_handle_ = 1;
  std::array<std::vector<Entry>, kBuckets> buckets_;
};

class EngineDispatcher : public btCollisionDispatcher {
 public:
  explicit EngineDispatcher(btCollisionConfiguration* configuration)
      : btCollisionDispatcher(configuration) {
    layer_matrix.fill(0);
  }
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;

  LayerMatrix layer_matrix;
  IgnoredPairTable ignored_pairs;
};

// What the dynamics world stands on; a base of it so that it outlives the world's own
// clean-up, which still uses the dispatcher and the broadphase.
struct EngineWorldParts {
  EngineWorldParts();
  std::unique_ptr<btDefaultCollisionConfiguration> configuration;
  std::unique_ptr<EngineDispatcher> dispatcher;
  // The library has no grid broadphase; the tree serves large scenes too.
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
};

class EngineDynamicsWorld : private EngineWorldParts, public btDiscreteDynamicsWorld {
 public:
  explicit EngineDynamicsWorld(PhysicsWorld& owner);
  void updateAabbs() override;
  // Puts the body on the list of bodies the step integrates, or takes it off.
  void SetMoving(btRigidBody* body, bool moving);

  EngineDispatcher& GetEngineDispatcher() { return *static_cast<EngineDispatcher*>(m_dispatcher1); }

 private:
  PhysicsWorld& owner_;
};

}  // namespace tsr
