#pragma once
// The engine's compound shape: the library's compound with one interaction-layer mask per
// child, kept in step with the library's swap-with-last removal, and the count of the body's
// own children (0: all of them) for merged bodies.

#include <BulletCollision/CollisionShapes/btCompoundShape.h>

#include <cstdint>
#include <vector>

namespace tsr {

class EngineCompoundShape : public btCompoundShape {
 public:
  EngineCompoundShape(bool dynamic_tree, int capacity);

  void AddChild(const btTransform& local, btCollisionShape* shape, uint32_t mask);
  // The library moves the last child into the removed place; the masks follow it.
  void RemoveChildAt(int index);
  void removeChildShape(btCollisionShape* shape) override;

  uint32_t GetChildMask(int index) const { return masks_[index]; }
  void SetChildMask(int index, uint32_t mask) { masks_[index] = mask; }
  uint32_t CombinedMask(int begin, int end) const;
  int GetOwnChildren() const { return own_children_; }
  void SetOwnChildren(int count) { own_children_ = count; }

 private:
  std::vector<uint32_t> masks_;
  int own_children_ = 0;
};

// The engine compound behind a shape, or null (not a compound, or a stock one).
EngineCompoundShape* AsEngineCompound(const btCollisionShape* shape);

}  // namespace tsr
