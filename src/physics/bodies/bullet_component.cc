/*
 * Keeps one Bullet collision object in step with the entity that owns it: pose, uniform scale,
 * flags and membership of the physics world. AttachBody has to come first, since methods such as
 * IsActive and SetTransform use body_ untested. TransformFromEntity splits an entity transform
 * into a pose without scale and a separate scale factor; SetTransform applies both, swaps in a
 * stretched shape where one is needed, then brings the solver shape and the broadphase up to date.
 * record_ holds the owner, flags, scale and layer mask that the other methods read.
 */
#include "physics/bodies/bullet_component.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "entity_runtime/entities/entity.h"
#include "physics/geometry/collision_geometry.h"
#include "physics/query/bullet_convert.h"
#include "physics/query/compound_shape.h"
#include "physics/query/finite_values.h"
#include "physics/query/single_object_query.h"
#include "physics/world/physics_world.h"
#include "system/log/log.h"

namespace tsr {
namespace {

// A scale this close to 1 is taken as exactly 1: 1.00005 is snapped and the axes are used as they
// are, while 1.001 is kept and the axes are normalized.
constexpr float kScaleTolerance = 0.0001f;
// Filter groups of bodies added to the world.
constexpr int kStaticGroup = 2;
constexpr int kDynamicGroup = 1;

Vector3 Normalized(const Vector3& v) {
  Vector3 out = v;
  out.Normalize();
  return out;
}

// The comparison is exact, without a tolerance, so even the smallest movement counts as a change
// and reaches the body.
bool SameTransform(const btTransform& a, const btTransform& b) {
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      if (a.getBasis()[row][column] != b.getBasis()[row][column]) return false;
    }
  }
  return a.getOrigin() == b.getOrigin();
}

}  // namespace

PhysicsComponent::PhysicsComponent() = default;
PhysicsComponent::~PhysicsComponent() = default;

Matrix33 PhysicsComponent::GetInvInertiaTensorWorld() const {
  Matrix33 identity;
  identity.SetIdentity();
  return identity;
}

// The result points at a function static, so it stays valid for callers that keep it.
const Vector3* PhysicsComponent::GetCenterOfMass() const {
  static const Vector3 kZero{0.0f, 0.0f, 0.0f};
  return &kZero;
}

BulletComponent::BulletComponent() = default;

// Everything in the world that refers to the body goes first, under the world's lock; only then
// are the shape and the body deleted. ReleaseShape still needs body_, so the delete comes last.
BulletComponent::~BulletComponent() {
  if (body_ == nullptr) return;
  if (PhysicsWorld* world = GetWorld()) {
    PhysicsWorldLock::Scoped guard(world->GetLock());
    // When several bodies share an owner, a body without this flag must leave the owner's step
    // events registered for the others.
    if (owns_entity_events_) {
      world->UpdateSimulateEvents(
          record_.owner, PhysicsWorld::kSimulateEvent | PhysicsWorld::kPostSimulateEvent, 0);
    }
    if (record_.ignored_pairs > 0) world->RemoveIgnoredObject(body_);
    // Joints name the body: they go before it does.
    if (btRigidBody* rigid = btRigidBody::upcast(body_)) world->DestroyJointsOf(rigid);
    if (world->Contains(body_)) world->RemoveObject(body_);
  }
  ReleaseShape();
  delete body_;
  body_ = nullptr;
}

void BulletComponent::AttachBody(Entity* owner, uint16_t flags) {
  if (body_ != nullptr) return;
  AdoptBody(new btCollisionObject, owner, flags);
}

// Ownership of the body passes to the component, whose destructor deletes it. The body is handed
// the address of record_, not a separate record.
void BulletComponent::AdoptBody(btCollisionObject* body, Entity* owner, uint16_t flags) {
  body_ = body;
  record_.owner = owner;
  record_.flags = flags;
  int collision_flags = btCollisionObject::CF_STATIC_OBJECT;
  if ((flags & PhysicsBodyRecord::kKinematic) != 0) {
    collision_flags = btCollisionObject::CF_KINEMATIC_OBJECT;
  }
  // Contacts take their materials from the hit shapes (the contact material hook).
  body_->setCollisionFlags(collision_flags | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  AttachBodyRecord(body_, &record_);
}

PhysicsWorld* BulletComponent::GetWorld() const {
  return GetPhysicsWorld(record_.owner);
}

// A compound is counted only when this body built it; the model's prebuilt one is left out. The
// child shapes themselves are not counted: a private compound of three children adds one
// btCompoundShape and three btCompoundShapeChild.
uint32_t BulletComponent::GetMemorySize() const {
  uint32_t size = sizeof(*this);
  if (body_ == nullptr) return size;
  size += btRigidBody::upcast(body_) != nullptr ? sizeof(btRigidBody) : sizeof(btCollisionObject);
  const btCollisionShape* compound = GetCompound();
  const CollisionGeometry* geometry = collision_geometry_.Get();
  if (compound != nullptr && (geometry == nullptr || geometry->GetPrebuiltShape() != compound)) {
    size += sizeof(btCompoundShape) +
            static_cast<uint32_t>(GetCompoundChildCount(compound)) * sizeof(btCompoundShapeChild);
  }
  return size;
}

// A body that merely wants to deactivate still counts as active; only sleeping and disabled ones
// do not.
bool BulletComponent::IsActive() const {
  const int state = body_->getActivationState();
  return state != ISLAND_SLEEPING && state != DISABLE_SIMULATION;
}

// Mode 2 asks for a body that never falls asleep, 0 for sleep, and other values wake it. The
// result is the activity before the call.
bool BulletComponent::SetActive(int32_t mode) {
  const bool was_active = IsActive();
  if (mode == 2) {
    body_->setActivationState(DISABLE_DEACTIVATION);
  } else if (mode == 0) {
    body_->setActivationState(ISLAND_SLEEPING);
  } else {
    // Without forcing, Bullet leaves static and kinematic objects as they are.
    body_->activate(false);
  }
  return was_active;
}

SimulationState BulletComponent::GetSimulationState() const {
  // Bullet gives an object a non-negative array index only while it is in a world.
  if (body_ == nullptr || body_->getWorldArrayIndex() < 0) return SimulationState::kNone;
  if (!IsDynamic() || (record_.flags & PhysicsBodyRecord::kStatic) != 0) {
    return SimulationState::kStatic;
  }
  return SimulationState::kDynamic;
}

void BulletComponent::ChangeSimulationState(SimulationState state) {
  PhysicsWorld* world = GetWorld();
  if (world == nullptr) return;
  const bool in_world = world->Contains(body_);
  // Removal changes membership like any other: it waits for running traces.
  PhysicsWorldLock::Scoped guard(world->GetLock());
  if (state == SimulationState::kNone) {
    if (in_world) world->RemoveObject(body_);
    return;
  }
  // A body already in the world keeps the groups it was added with; asking for another state does
  // not add it again.
  if (in_world) return;
  btRigidBody* rigid = btRigidBody::upcast(body_);
  if (rigid == nullptr) {
    // The mask is all bits except 2, which is kStaticGroup, so fixed objects do not pair with each
    // other. 0xFFFD below does the same for rigid bodies.
    world->AddObject(body_, kStaticGroup, static_cast<int>(0xFFFFFFFDu));
    return;
  }
  const bool fixed =
      (record_.flags & (PhysicsBodyRecord::kStatic | PhysicsBodyRecord::kKinematic)) != 0;
  world->AddObject(body_, fixed ? kStaticGroup : kDynamicGroup, fixed ? 0xFFFD : 0xFFFF);
  // Setting the pose the body already has looks idle, but it also resets Bullet's interpolation
  // transform and recomputes the world inertia tensor for that pose.
  rigid->setCenterOfMassTransform(rigid->getWorldTransform());
}

// The state lives twice: IsKinematic reads the record and Bullet reads the collision flags, so
// both must change together.
void BulletComponent::SetKinematic(bool on) {
  if (on) {
    record_.flags |= PhysicsBodyRecord::kKinematic;
    body_->setCollisionFlags(body_->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
  } else {
    record_.flags &= ~PhysicsBodyRecord::kKinematic;
    body_->setCollisionFlags(body_->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
  }
  RefreshBroadphase();
}

// The stored bit is inverted: kOptionOff is set when the option is off.
bool BulletComponent::SetBodyOption(bool on) {
  if (on) {
    record_.flags &= ~PhysicsBodyRecord::kOptionOff;
  } else {
    record_.flags |= PhysicsBodyRecord::kOptionOff;
  }
  return true;
}

void BulletComponent::GetWorldBounds(Aabb& out) const {
  out = Aabb{};
  if (body_ == nullptr || body_->getCollisionShape() == nullptr) return;
  btVector3 min;
  btVector3 max;
  ScaledAabb(body_->getCollisionShape(), body_->getWorldTransform(), record_.scale, min, max);
  FromBullet(min, out.min);
  FromBullet(max, out.max);
}

Matrix34& BulletComponent::GetDirectWorldTransform(Matrix34& out) const {
  FromBullet(body_->getWorldTransform(), out);
  return out;
}

// The body's own transform carries no scale, so it is put back on the axes here. At scale 2 each
// unit axis gets length 2; the position is unaffected.
Matrix34& BulletComponent::GetWorldTransform(Matrix34& out) const {
  GetDirectWorldTransform(out);
  if (record_.scale != 1.0f) out.axes.Scale(record_.scale);
  return out;
}

bool BulletComponent::TransformFromEntity(btTransform& out, float& scale,
                                          const EntityTransform& world) {
  const Matrix33& axes = world.matrix.axes;
  Matrix34 basis;
  basis.position = world.matrix.position;
  // A negative second scale stands for none. With a scale of 1 as well, the axes are passed on
  // without any square roots.
  if (world.second_scale < 0.0f && world.scale == 1.0f) {
    basis.axes = axes;
    scale = 1.0f;
    ToBullet(basis, out);
    return false;
  }
  // The root mean square of the three axis lengths: lengths 2, 2, 2 give sqrt(12 / 3) = 2.
  scale = std::sqrt((LengthSq(axes.right) + LengthSq(axes.up) + LengthSq(axes.forward)) / 3.0f);
  // Zero axes cannot be normalized, so the result is the identity, position included, with a scale
  // of 0.
  if (scale == 0.0f) {
    out.setIdentity();
    return false;
  }
  if (world.second_scale < 0.0f) {
    if (std::fabs(1.0f - scale) > kScaleTolerance) {
      basis.axes = {Normalized(axes.right), Normalized(axes.up), Normalized(axes.forward)};
    } else {
      basis.axes = axes;
      scale = 1.0f;
    }
    ToBullet(basis, out);
    return false;
  }
  // A second scale: the body keeps its upright axes, scaled by the up axis.
  scale = std::sqrt(LengthSq(axes.up));
  const Vector3 forward = Normalized({axes.forward.x, 0.0f, axes.forward.z});
  Vector3 right = Normalized({axes.right.x, 0.0f, axes.right.z});
  // Flattening can leave right and forward at an odd angle, so the part of right along forward is
  // removed. With forward (0, 0, 1) and right (0.6, 0, 0.8) the dot is 0.8, right becomes (1, 0,
  // 0), and the cross product gives up as (0, 1, 0).
  right = Normalized(right - forward * Dot(right, forward));
  basis.axes = {right, Cross(forward, right), forward};
  ToBullet(basis, out);
  return true;
}

void BulletComponent::SetTransform(const EntityTransform& world) {
  btTransform transform;
  float scale = 1.0f;
  const bool rescale = TransformFromEntity(transform, scale, world);
  if (SameTransform(transform, body_->getWorldTransform()) && scale == record_.scale) return;
  PhysicsWorld* physics = GetWorld();
  bool replaced = false;
  if (rescale && collision_geometry_) {
    // The residual of the record's axes against the upright ones: rows s_i R^-1.
    Matrix34 upright;
    FromBullet(transform, upright);
    Matrix33 inverse;
    Matrix33::InvertOrthogonal(upright.axes, inverse);
    // The rows have unit length, so the residual holds tilt and no size; the size travels in
    // scale.
    Matrix33 stretched{Normalized(world.matrix.axes.right), world.matrix.axes.up * (1.0f / scale),
                       Normalized(world.matrix.axes.forward)};
    Matrix33 residual;
    Matrix33::Multiply(residual, inverse, stretched);
    RefPtr<CollisionGeometry> variant = collision_geometry_->GetVariant(residual);
    if (variant && variant != collision_geometry_) {
      PhysicsWorldLock* lock = physics != nullptr ? &physics->GetLock() : nullptr;
      if (lock != nullptr) lock->Lock();
      // ReleaseShape compares the shape with collision_geometry_ to tell shared from owned, so the
      // old geometry must stay in place until it returns.
      ReleaseShape();
      btCollisionShape* shape = variant->GetPrebuiltShape();
      // Without a prebuilt shape the variant's first entry serves as the body's shape.
      if (shape == nullptr && variant->GetGeometryCount() > 0) shape = variant->GetEntry(0).shape;
      body_->setCollisionShape(shape);
      collision_geometry_ = variant;
      replaced = true;
      if (lock != nullptr) lock->Unlock();
    }
  }
  // The scale is stored before SyncSolverShape, which works at the body's scale.
  record_.scale = scale;
  body_->setWorldTransform(transform);
  SyncSolverShape(false);
  if (physics == nullptr || !physics->Contains(body_)) return;
  // A new shape needs its whole broadphase entry refreshed; a mere move needs only new bounds, and
  // without a shape there are none to compute.
  if (replaced) {
    RefreshBroadphase();
  } else if (body_->getCollisionShape() != nullptr) {
    physics->UpdateObjectAabb(body_);
  }
}

// Only the scale and the pose are written; unlike SetTransform, this leaves the shape, the solver
// shape and the broadphase untouched.
void BulletComponent::StoreTransform(const EntityTransform& world) {
  btTransform transform;
  float scale = 1.0f;
  TransformFromEntity(transform, scale, world);
  record_.scale = scale;
  body_->setWorldTransform(transform);
}

void BulletComponent::UpdateSimulateEvents(Entity* entity, uint32_t old_mask, uint32_t new_mask) {
  if (PhysicsWorld* world = GetPhysicsWorld(entity)) {
    world->UpdateSimulateEvents(entity, old_mask, new_mask);
  }
}

void BulletComponent::RefreshBroadphase() {
  if (PhysicsWorld* world = GetWorld()) world->RefreshBroadphaseEntry(body_);
}

void BulletComponent::EnableCCD(float motion_threshold, float swept_sphere_radius) {
  if (!IsFinite(motion_threshold) || !IsFinite(swept_sphere_radius)) return;
  // The radius is kept even without a body, so GetCCDRadius can report it.
  ccd_radius_ = swept_sphere_radius;
  if (body_ == nullptr) return;
  body_->setCcdMotionThreshold(motion_threshold);
  body_->setCcdSweptSphereRadius(swept_sphere_radius);
}

void BulletComponent::SetTargetMatrix(const Matrix34& target, float time_step, bool activate) {
  // 1/0 would hand the solver an infinite velocity.
  if (!(time_step > 0.0f) || !IsFinite(time_step)) {
    LogPrintf(WARNING, PHYSICS,
              "Invalid values in method SetTargetMatrix. Angular velocity not applied.");
    return;
  }
  Matrix34 current;
  GetWorldTransform(current);
  Vector3 r;
  Matrix34::GetRelativeRotationVector(current, r, target);
  const float k = 1.0f / time_step;
  // The rotation vector is expressed along the target's axes; summing the axes weighted by it
  // turns it into world space.
  const Vector3 angular =
      (target.axes.right * r.x + target.axes.up * r.y + target.axes.forward * r.z) * k;
  const Vector3 linear = (target.position - current.position) * k;
  if (!IsFinite(r) || !IsFinite(angular)) {
    LogPrintf(WARNING, PHYSICS,
              "Invalid values in method SetTargetMatrix. Angular velocity not applied.");
  } else {
    SetAngularVelocity(angular, activate);
  }
  // Tested apart from the rotation, so a bad angular result does not hold back a usable linear
  // one.
  if (IsFinite(linear)) SetVelocity(linear, activate);
}

}  // namespace tsr
