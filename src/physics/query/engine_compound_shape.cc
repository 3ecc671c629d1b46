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
  masks_[static_cast<size_t>(index)] = masks_.back();
  masks_.pop_back();
  removeChildShapeByIndex(index);
}

void EngineCompoundShape::removeChildShape(btCollisionShape* shape) {
  m_updateRevision++;
  // Last first, as the library does: a moved child is not skipped.
  for (int i = getNumChildShapes() - 1; i >= 0; --i) {
    if (getChildShape(i) == shape) RemoveChildAt(i);
  }
  recalculateLocalAabb();
}

uint32_t EngineCompoundShape::CombinedMask(int begin, int end) const {
  uint32_t mask = 0;
  for (int i = begin; i < end && i < static_cast<int>(masks_.size()); ++i) mask |= masks_[i];
  return mask;
}

EngineCompoundShape* AsEngineCompound(const btCollisionShape* shape) {
  if (shape == nullptr || shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return nullptr;
  return dynamic_cast<EngineCompoundShape*>(const_cast<btCollisionShape*>(shape));
}

btCollisionShape* NewCompoundShape(bool dynamic_tree, int capacity) {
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
  return engine->getNumChildShapes() - 1;
}

void RemoveCompoundChild(btCollisionShape* compound, btCollisionShape* child) {
  if (EngineCompoundShape* engine = AsEngineCompound(compound)) engine->removeChildShape(child);
}

int GetCompoundChildCount(const btCollisionShape* compound) {
  const EngineCompoundShape* engine = AsEngineCompound(compound);
  return engine != nullptr ? engine->getNumChildShapes() : 0;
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
  return engine != nullptr && engine->getDynamicAabbTree() != nullptr;
}

}  // namespace tsr
