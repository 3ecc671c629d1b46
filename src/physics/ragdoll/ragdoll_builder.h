#pragma once
// One build of a ragdoll: the walk of its definition tree into bone entries with their bodies
// and joints, and the collision blocks collected on the way (see BulletRagdollComponent).

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "system/math/math_types.h"
#include "visual/objects/skeleton/skeleton.h"

namespace tsr {

class BaseContainer;
class BulletBoneComponent;
class BulletRagdollComponent;
class CollisionGeometry;
class Entity;
class PhysicsWorld;
class Skeleton;

class RagdollBuilder {
 public:
  // How deep definitions nest before the walk stops: deeper than any skeleton's bone chain.
  static constexpr int32_t kMaxDepth = static_cast<int32_t>(kMaxBones);

  RagdollBuilder(BulletRagdollComponent& ragdoll, PhysicsWorld& world, const Skeleton& skeleton,
                 const CollisionGeometry* model);

  // Fills the pose matrices from the current and the bind pose; false when they do not fit.
  bool PreparePoses(const BonePose* current);
  // Builds definition `d` (when it names a skeleton bone) and then its children, which attach
  // to the last entry made before them.
  void BuildBone(const BaseContainer& d, int32_t parent, int32_t depth = 0);
  // Turns the collected blocks into ignored pairs of the world.
  void BlockCollisions();
  const uint64_t* GetBoneMask() const { return bone_mask_; }
  // More bodies than a ragdoll index can tell apart were asked for.
  bool TooManyBodies() const { return too_many_bodies_; }

 private:
  struct Entry {
    std::string name;
    BulletBoneComponent* body = nullptr;
    int32_t parent = -1;
    int32_t bone = -1;
  };
  void MakeBody(const BaseContainer& d, int32_t at);
  void MakeJoint(const BaseContainer& d, int32_t at);
  const Entry* FindEntry(const std::string& name) const;

  BulletRagdollComponent& ragdoll_;
  PhysicsWorld& world_;
  const Skeleton& skeleton_;
  const CollisionGeometry* model_;
  Matrix34 world_transform_;
  std::array<Matrix34, kMaxBones> current_;
  std::array<Matrix34, kMaxBones> bind_;
  uint64_t bone_mask_[kBoneMaskWords] = {};
  std::vector<Entry> entries_;
  // Pairs of bone names, the smaller first.
  std::set<std::pair<std::string, std::string>> blocks_;
  bool too_many_bodies_ = false;
};

}  // namespace tsr
