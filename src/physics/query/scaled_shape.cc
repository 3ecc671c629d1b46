#include "physics/query/scaled_shape.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btUniformScalingShape.h>

#include "physics/query/internal/engine_compound_shape.h"
#include "physics/query/shape_tag.h"

namespace tsr {
namespace {

btCollisionShape* CopyCompound(const btCompoundShape& compound, float scale) {
  const EngineCompoundShape* engine = AsEngineCompound(&compound);
  const int count = compound.getNumChildShapes();
  auto* copy = new EngineCompoundShape(compound.getDynamicAabbTree() != nullptr, count);
  for (int i = 0; i < count; ++i) {
    btCollisionShape* child = const_cast<btCollisionShape*>(compound.getChildShape(i));
    btCollisionShape* scaled = NewScaledShape(child, scale);
    btTransform local = compound.getChildTransform(i);
    local.setOrigin(local.getOrigin() * scale);
    copy->AddChild(local, scaled != nullptr ? scaled : child,
                   engine != nullptr ? engine->GetChildMask(i) : 0xFFFFFFFFu);
  }
  if (engine != nullptr) copy->SetOwnChildren(engine->GetOwnChildren());
  copy->setMargin(compound.getMargin() * scale);
  return copy;
}

btCollisionShape* NewScaledCopy(btCollisionShape* shape, float scale) {
  const btVector3 factor(scale, scale, scale);
  switch (shape->getShapeType()) {
    case COMPOUND_SHAPE_PROXYTYPE:
      return CopyCompound(*static_cast<btCompoundShape*>(shape), scale);
    case SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE: {
      // A new view over the same tree: the copy never owns a view it did not make.
      auto* scaled = static_cast<btScaledBvhTriangleMeshShape*>(shape);
      return new btScaledBvhTriangleMeshShape(scaled->getChildShape(),
                                              scaled->getLocalScaling() * scale);
    }
    case TRIANGLE_MESH_SHAPE_PROXYTYPE:
    case MULTIMATERIAL_TRIANGLE_MESH_PROXYTYPE:
      // The plain triangle mesh shares the type with the tree; only the tree can be scaled.
      if (auto* tree = dynamic_cast<btBvhTriangleMeshShape*>(shape)) {
        return new btScaledBvhTriangleMeshShape(tree, factor);
      }
      return nullptr;
    default:
      if (shape->isConvex()) {
        return new btUniformScalingShape(static_cast<btConvexShape*>(shape), scale);
      }
      return nullptr;
  }
}

// Every child of a copy that is a compound, a scaling wrapper or a scaled view was made for it;
// children of other kinds are the originals, shared.
bool IsCopyPart(const btCollisionShape* shape) {
  const int type = shape->getShapeType();
  return type == COMPOUND_SHAPE_PROXYTYPE || type == UNIFORM_SCALING_SHAPE_PROXYTYPE ||
         type == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE;
}

}  // namespace

btCollisionShape* NewScaledShape(btCollisionShape* shape, float scale) {
  if (shape == nullptr || scale == 1.0f || !(scale > 0.0f)) return nullptr;
  btCollisionShape* copy = NewScaledCopy(shape, scale);
  if (copy == nullptr) return nullptr;
  // Contacts read the hit shape's material from its tag.
  if (const ShapeTag* tag = FindTag(shape)) TagOf(copy) = *tag;
  return copy;
}

void DeleteScaledShape(btCollisionShape* copy) {
  if (copy == nullptr) return;
  if (copy->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
    auto* compound = static_cast<btCompoundShape*>(copy);
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
      btCollisionShape* child = compound->getChildShape(i);
      if (IsCopyPart(child)) DeleteScaledShape(child);
    }
  }
  DeleteShape(copy);
}

void PlaceScaledChild(btCollisionShape* copy, int index, float scale, const btTransform& local) {
  if (copy == nullptr || copy->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return;
  auto* compound = static_cast<btCompoundShape*>(copy);
  if (index < 0 || index >= compound->getNumChildShapes()) return;
  btTransform scaled = local;
  scaled.setOrigin(local.getOrigin() * scale);
  compound->updateChildTransform(index, scaled, false);
}

}  // namespace tsr
