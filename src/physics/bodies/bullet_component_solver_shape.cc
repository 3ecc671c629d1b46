/*
 * Keeps the shape handed to the solver in step with the body's collision shape and scale. A sync
 * drops the old shape, then borrows the geometry's scaled prebuilt one or makes its own. The
 * ownership flag set there later tells the drop whether to delete it.
 */
#include <btBulletDynamicsCommon.h>

#include "physics/bodies/bullet_component.h"
#include "physics/geometry/collision_geometry.h"
#include "physics/query/scaled_shape.h"

namespace tsr {

void BulletComponent::SyncSolverShape(bool rebuilt) {
  btCollisionShape* shape = body_ != nullptr ? body_->getCollisionShape() : nullptr;
  const float scale = record_.scale;
  if (!rebuilt && shape == solver_base_ && scale == solver_scale_) return;
  DropSolverShape();
  solver_base_ = shape;
  solver_scale_ = scale;
  CollisionGeometry* geometry = collision_geometry_.Get();
  btCollisionShape* solver = nullptr;
  if (geometry != nullptr && shape != nullptr && shape == geometry->GetPrebuiltShape()) {
    solver = geometry->GetScaledPrebuiltShape(scale);
  }
  owns_solver_shape_ = solver == nullptr;
  if (solver == nullptr) solver = NewScaledShape(shape, scale);
  if (solver == nullptr) owns_solver_shape_ = false;
  record_.solver_shape = solver;
  if (solver != nullptr) RefreshBroadphase();
}

void BulletComponent::DropSolverShape() {
  btCollisionShape* solver = record_.solver_shape;
  solver_base_ = nullptr;
  solver_scale_ = 1.0f;
  if (solver == nullptr) return;
  // Cleared before the refresh and the delete, so the record never points at a freed shape.
  record_.solver_shape = nullptr;
  // The world's pairs may still hold collision passes made for the old shape.
  RefreshBroadphase();
  // A shape borrowed from the geometry is not deleted here.
  if (owns_solver_shape_) DeleteScaledShape(solver);
  owns_solver_shape_ = false;
}

}  // namespace tsr
