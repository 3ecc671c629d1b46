#pragma once
// The engine's compound shape: the library's compound with one interaction-layer mask per
// child, kept in step with the library's swap-with-last removal, and the count of the body's
// own children (0: all of them) for merged bodies.

#include <BulletCollision/CollisionShapes/btCompoundShape.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tsr {

class EngineCompoundShape : public btCompoundShape {
 public:
  // A merged body's children sit at [first, first + count), after the body's own children and
  // in the order the bodies were merged.
  struct MergedEntry {
    uint16_t first = 0;
    uint16_t count = 0;
  };
  // The most children a compound takes for merged bodies (the entries are 16 bits wide).
  static constexpr int kMaxChildren = 0xFFFF;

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

  // Adds the merged body `key` (its compound's children, or its one shape with `mask`) placed
  // by `transform`, or refreshes its entry; false when the children would not fit.
  bool AddOrRefreshMerged(const void* key, const btTransform& transform,
                          const btCollisionShape* body_shape, uint32_t mask);
  // Takes the body's children out; the entries after it keep their order and move down.
  bool RemoveMerged(const void* key);
  bool HasMerged() const { return !merged_.empty(); }
  const MergedEntry* FindMerged(const void* key) const;
  // The children of the body's own part (without merged bodies).
  int OwnChildCount() const { return merged_.empty() ? getNumChildShapes() : own_children_; }

 private:
  struct Child {
    btTransform transform;
    btCollisionShape* shape;
    uint32_t mask;
  };
  static void ChildrenOf(const btTransform& transform, const btCollisionShape* body_shape,
                         uint32_t mask, std::vector<Child>& out);
  // Removes every child from `index` on, last first so that none is moved.
  void TruncateChildren(int index);

  std::vector<uint32_t> masks_;
  int own_children_ = 0;
  std::unordered_map<const void*, MergedEntry> merged_;
};

// The engine compound behind a shape, or null (not a compound, or a stock one).
EngineCompoundShape* AsEngineCompound(const btCollisionShape* shape);

}  // namespace tsr
