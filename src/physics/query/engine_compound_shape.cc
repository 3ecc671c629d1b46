/*
 * Extends Bullet's compound shape with a layer mask per child and with merged bodies, whose
 * children follow the compound's own as one contiguous range per key. The masks sit in an array
 * parallel to the library's child list, so children must be added and removed through AddChild and
 * RemoveChildAt to keep the two aligned. The free functions at the end take plain Bullet shapes,
 * cast them to the engine type and return a neutral result when the cast fails.
 */
#include "physics/query/internal/engine_compound_shape.h"

#include "physics/query/bullet_convert.h"
#include "physics/query/compound_shape.h"

namespace tsr {

EngineCompoundShape::EngineCompoundShape(bool dynamic_tree, int capacity)
    : btCompoundShape(dynamic_tree, capacity) {
  masks_.reserve(static_cast<size_t>(capacity));
}

void EngineCompoundShape::AddChild(const btTransform& local, btCollisionShape* shape,
                                   uint32_t mask) {
  addChildShape(local, shape);
  masks_.push_back(mask);
}

void EngineCompoundShape::RemoveChildAt(int index) {
  if (index < 0 || index >= getNumChildShapes()) return;
  // The library fills the gap with its last child, and the masks must make the same move. Removing
  // index 1 from masks {1, 2, 4, 8} leaves {1, 8, 4}.
  masks_[static_cast<size_t>(index)] = masks_.back();
  masks_.pop_back();
  removeChildShapeByIndex(index);
}

// Overrides the library's virtual method, so a removal through a plain btCompoundShape pointer
// drops the masks too.
void EngineCompoundShape::removeChildShape(btCollisionShape* shape) {
  m_updateRevision++;
  // Last first, as the library does: a moved child is not skipped.
  for (int i = getNumChildShapes() - 1; i >= 0; --i) {
    if (getChildShape(i) == shape) RemoveChildAt(i);
  }
  // Removal by index leaves the local bounds as they were, so they are rebuilt once after the
  // loop.
  recalculateLocalAabb();
}

uint32_t EngineCompoundShape::CombinedMask(int begin, int end) const {
  uint32_t mask = 0;
  // The range is half open and clipped to the masks present; an empty range gives 0.
  for (int i = begin; i < end && i < static_cast<int>(masks_.size()); ++i) mask |= masks_[i];
  return mask;
}

// Flattens a body's shape into a list of children placed in this compound's space. An engine
// compound contributes all its children with their own masks, and the mask argument is ignored;
// any other shape becomes a single child with that mask, and a null shape adds nothing.
void EngineCompoundShape::ChildrenOf(const btTransform& transform,
                                     const btCollisionShape* body_shape, uint32_t mask,
                                     std::vector<Child>& out) {
  if (const EngineCompoundShape* compound = AsEngineCompound(body_shape)) {
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
      auto* self = const_cast<EngineCompoundShape*>(compound);
      out.push_back(
          {transform * self->getChildTransform(i), self->getChildShape(i), compound->masks_[i]});
    }
    return;
  }
  if (body_shape != nullptr) {
    out.push_back({transform, const_cast<btCollisionShape*>(body_shape), mask});
  }
}

void EngineCompoundShape::TruncateChildren(int index) {
  // Going from the end, each removal takes the last child, so nothing is swapped and the children
  // that stay keep their order.
  for (int i = getNumChildShapes() - 1; i >= index; --i) RemoveChildAt(i);
}

const EngineCompoundShape::MergedEntry* EngineCompoundShape::FindMerged(const void* key) const {
  const auto at = merged_.find(key);
  return at != merged_.end() ? &at->second : nullptr;
}

// If the key already holds the same shapes in the same order, only their transforms and masks are
// updated in place. Otherwise the old range is removed and the new children go at the end, so a
// body whose shapes changed moves behind the other merged bodies.
bool EngineCompoundShape::AddOrRefreshMerged(const void* key, const btTransform& transform,
                                             const btCollisionShape* body_shape, uint32_t mask) {
  std::vector<Child> children;
  ChildrenOf(transform, body_shape, mask, children);
  // While nothing is merged, every child present is the compound's own, which makes this the
  // moment to record their number.
  if (merged_.empty()) own_children_ = getNumChildShapes();
  const auto at = merged_.find(key);
  auto same_shapes = [&](const MergedEntry& entry) {
    if (entry.count != children.size()) return false;
    for (size_t i = 0; i < children.size(); ++i) {
      if (getChildShape(entry.first + static_cast<int>(i)) != children[i].shape) return false;
    }
    return true;
  };
  if (at != merged_.end() && same_shapes(at->second)) {
    for (size_t i = 0; i < children.size(); ++i) {
      const int index = at->second.first + static_cast<int>(i);
      // Passing false puts off the bounds update, which is done once after the loop.
      updateChildTransform(index, children[i].transform, false);
      masks_[static_cast<size_t>(index)] = children[i].mask;
    }
    recalculateLocalAabb();
    return true;
  }
  if (at != merged_.end()) RemoveMerged(key);
  // An old range for this key is already gone here, so a refresh that does not fit returns false
  // and leaves the body unmerged.
  if (getNumChildShapes() + static_cast<int>(children.size()) > kMaxChildren) return false;
  // Counted again because removing the only merged body above resets the number to 0.
  if (merged_.empty()) own_children_ = getNumChildShapes();
  MergedEntry entry;
  entry.first = static_cast<uint16_t>(getNumChildShapes());
  entry.count = static_cast<uint16_t>(children.size());
  for (const Child& child : children) AddChild(child.transform, child.shape, child.mask);
  merged_[key] = entry;
  return true;
}

// Later children are saved, cut off and added back, because removing the range child by child
// would swap others into it and break their order. With two own children, A at [2, 5) and B at [5,
// 7), removing A saves B's two children, truncates to 2 and appends them, and B's first drops from
// 5 to 2.
bool EngineCompoundShape::RemoveMerged(const void* key) {
  const auto at = merged_.find(key);
  if (at == merged_.end()) return false;
  // Copied before the erase, which would leave a reference dangling.
  const MergedEntry removed = at->second;
  merged_.erase(at);
  // The children after the removed ones, kept to be added back in their order.
  std::vector<Child> later;
  for (int i = removed.first + removed.count; i < getNumChildShapes(); ++i) {
    later.push_back({getChildTransform(i), getChildShape(i), masks_[static_cast<size_t>(i)]});
  }
  TruncateChildren(removed.first);
  for (const Child& child : later) AddChild(child.transform, child.shape, child.mask);
  for (auto& [other, entry] : merged_) {
    if (entry.first > removed.first)
      entry.first = static_cast<uint16_t>(entry.first - removed.count);
  }
  if (merged_.empty()) own_children_ = 0;
  recalculateLocalAabb();
  return true;
}

EngineCompoundShape* AsEngineCompound(const btCollisionShape* shape) {
  // The cheap type test turns away other shapes first. A plain Bullet compound passes it too, so
  // the dynamic_cast is still needed to tell the engine's own kind apart.
  if (shape == nullptr || shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return nullptr;
  return dynamic_cast<EngineCompoundShape*>(const_cast<btCollisionShape*>(shape));
}

btCollisionShape* NewCompoundShape(bool dynamic_tree, int capacity) {
  // Nothing here keeps or deletes the new shape; the caller receives the raw pointer.
  return new EngineCompoundShape(dynamic_tree, capacity);
}

bool IsCompoundShape(const btCollisionShape* shape) {
  return AsEngineCompound(shape) != nullptr;
}

int AddCompoundChild(btCollisionShape* compound, const Matrix34& local, btCollisionShape* child,
                     uint32_t mask) {
  EngineCompoundShape* engine = AsEngineCompound(compound);
  if (engine == nullptr) return -1;
  btTransform transform;
  ToBullet(local, transform);
  engine->AddChild(transform, child, mask);
  // A new child is appended, so its index is the last one. Later removals can move it.
  return engine->getNumChildShapes() - 1;
}

void RemoveCompoundChild(btCollisionShape* compound, btCollisionShape* child) {
  if (EngineCompoundShape* engine = AsEngineCompound(compound)) engine->removeChildShape(child);
}

int GetCompoundChildCount(const btCollisionShape* compound) {
  const EngineCompoundShape* engine = AsEngineCompound(compound);
  return engine != nullptr ? engine->getNumChildShapes() : 0;
}

int GetCompoundOwnChildCount(const btCollisionShape* compound) {
  const EngineCompoundShape* engine = AsEngineCompound(compound);
  return engine != nullptr ? engine->OwnChildCount() : 0;
}

btCollisionShape* GetCompoundChild(const btCollisionShape* compound, int index) {
  const EngineCompoundShape* engine = AsEngineCompound(compound);
  if (engine == nullptr || index < 0 || index >= engine->getNumChildShapes()) return nullptr;
  return const_cast<EngineCompoundShape*>(engine)->getChildShape(index);
}

uint32_t GetCompoundChildMask(const btCollisionShape* compound, int index) {
  const EngineCompoundShape* engine = AsEngineCompound(compound);
  if (engine == nullptr || index < 0 || index >= engine->getNumChildShapes()) return 0;
  return engine->GetChildMask(index);
}

void SetCompoundChildMask(btCollisionShape* compound, int index, uint32_t mask) {
  EngineCompoundShape* engine = AsEngineCompound(compound);
  if (engine == nullptr || index < 0 || index >= engine->getNumChildShapes()) return;
  engine->SetChildMask(index, mask);
}

bool UsesDynamicTree(const btCollisionShape* compound) {
  const EngineCompoundShape* engine = AsEngineCompound(compound);
  // The library leaves the tree pointer null for a compound built without a tree.
  return engine != nullptr && engine->getDynamicAabbTree() != nullptr;
}

bool AddOrRefreshMergedBody(btCollisionShape* compound, const void* key,
                            const btTransform& transform, const btCollisionShape* body_shape,
                            uint32_t mask) {
  EngineCompoundShape* engine = AsEngineCompound(compound);
  return engine != nullptr && engine->AddOrRefreshMerged(key, transform, body_shape, mask);
}

bool RemoveMergedBody(btCollisionShape* compound, const void* key) {
  EngineCompoundShape* engine = AsEngineCompound(compound);
  return engine != nullptr && engine->RemoveMerged(key);
}

bool HasMergedBodies(const btCollisionShape* compound) {
  const EngineCompoundShape* engine = AsEngineCompound(compound);
  return engine != nullptr && engine->HasMerged();
}

bool FindMergedBody(const btCollisionShape* compound, const void* key, int& first, int& count) {
  const EngineCompoundShape* engine = AsEngineCompound(compound);
  const EngineCompoundShape::MergedEntry* entry =
      engine != nullptr ? engine->FindMerged(key) : nullptr;
  // On failure first and count are left untouched, so callers must test the result before reading
  // them.
  if (entry == nullptr) return false;
  first = entry->first;
  count = entry->count;
  return true;
}

int GetOwnChildCount(const btCollisionShape* compound) {
  const EngineCompoundShape* engine = AsEngineCompound(compound);
  return engine != nullptr ? engine->OwnChildCount() : 0;
}

uint32_t GetCombinedChildMask(const btCollisionShape* compound) {
  const EngineCompoundShape* engine = AsEngineCompound(compound);
  // Covers the merged bodies' children as well as the compound's own.
  return engine != nullptr ? engine->CombinedMask(0, engine->getNumChildShapes()) : 0;
}

}  // namespace tsr
