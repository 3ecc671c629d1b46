/*
 * Drives a movable rigid body for an entity: velocities, forces, mass, simulation state, and
 * transforms in both directions. The body's origin is its centre of mass, so transforms gain the
 * offset on the way in and lose it on the way out. During a step the library hands new transforms
 * to the motion state, which stores them and reports the component to the world; DeliverSimulated
 * later moves the entity. A body may instead be merged into its parent's, and its requested state
 * is then kept in the top bits of the record's flags. AttachRigidBody has to come before calls
 * that touch the body.
 */
#include "physics/bodies/bullet_dynamic_component.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "entity_runtime/components/entity_hierarchy_component.h"
#include "entity_runtime/entities/entity.h"
#include "physics/bodies/internal/body_motion_state.h"
#include "physics/bodies/merged_physics.h"
#include "physics/query/bullet_convert.h"
#include "physics/query/finite_values.h"
#include "physics/world/physics_world.h"
#include "system/log/log.h"

namespace tsr {
namespace {

// A scale of 1.00005 is treated as unscaled when the centre-of-mass offset is added; 1.001 is not.
constexpr float kDynamicScaleTolerance = 0.0001f;

bool IsZero(const Vector3& v) {
  return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// The body's axes applied to a vector given in the entity's axes.
btVector3 InBodyAxes(const btMatrix3x3& basis, const Vector3& v) {
  return basis * ToBullet(v);
}

}  // namespace

// The library calls this from the rigid body's constructor, before AttachRigidBody has passed the
// body to SetBody, and the identity is the answer for that moment.
void BodyMotionState::getWorldTransform(btTransform& out) const {
  out = body_ != nullptr ? body_->getWorldTransform() : btTransform::getIdentity();
}

// Called by the library as it writes back motion. The entity is not moved here: the transform is
// kept and the component is put on the world's record, for DeliverSimulated to use.
void BodyMotionState::setWorldTransform(const btTransform& transform) {
  simulated_ = transform;
  if (PhysicsWorld* world = GetPhysicsWorld(owner_->GetOwnerEntity())) {
    world->RecordSimulated(owner_);
  }
}

BulletDynamicComponent::BulletDynamicComponent(const Vector3& center_of_mass_offset)
    : center_of_mass_(center_of_mass_offset) {}

BulletDynamicComponent::~BulletDynamicComponent() {
  // The world may have this component on record as simulated, so it is taken off before it goes
  // away.
  if (PhysicsWorld* world = GetWorld()) world->ForgetSimulated(this);
  // The ancestors' compounds hold this body's shapes, which go with it.
  if (IsMerged()) {
    Entity* parent = GetMergeParentEntity(record_.owner);
    if (auto* merged_into =
            parent != nullptr ? ItemCast<BulletDynamicComponent>(parent->GetPhysics()) : nullptr) {
      merged_into->SplitBody(this, true);
    }
  }
  // The body goes in the base's destructor; the library reads its motion state no more after
  // it has left the world there, and nothing else does.
  if (btRigidBody* rigid = GetRigidBody()) rigid->setMotionState(nullptr);
  delete motion_state_;
}

void BulletDynamicComponent::AttachRigidBody(Entity* owner, uint16_t flags) {
  // A second call changes nothing, so the first body and its motion state stay in place.
  if (body_ != nullptr) return;
  motion_state_ = new BodyMotionState(this);
  // The body starts with no mass and no shape. SetMass or MakeDynamic brings in the mass through
  // ApplyMass, which derives the inertia from whatever shape is set by then.
  btRigidBody::btRigidBodyConstructionInfo info(0.0f, motion_state_, nullptr);
  auto* rigid = new btRigidBody(info);
  motion_state_->SetBody(rigid);
  AdoptBody(rigid, owner, flags);
}

btRigidBody* BulletDynamicComponent::GetRigidBody() const {
  return btRigidBody::upcast(body_);
}

void BulletDynamicComponent::Wake(bool activate) {
  // Without force, the library leaves static and kinematic bodies asleep, so callers need not
  // check for them.
  if (activate) body_->activate(false);
}

// --- Velocities and forces ----------------------------------------------------------------

Vector3 BulletDynamicComponent::GetVelocity() const {
  return FromBullet(GetRigidBody()->getLinearVelocity());
}

Vector3 BulletDynamicComponent::GetAngularVelocity() const {
  return FromBullet(GetRigidBody()->getAngularVelocity());
}

Vector3 BulletDynamicComponent::GetVelocityAt(const Vector3& world_point) const {
  // The library wants the offset from the centre of mass in world axes, and the body's origin is
  // that centre. The result is the linear velocity plus the angular velocity crossed with this
  // offset.
  const btVector3 r = ToBullet(world_point) - body_->getWorldTransform().getOrigin();
  return FromBullet(GetRigidBody()->getVelocityInLocalPoint(r));
}

Vector3 BulletDynamicComponent::GetVelocityAtOffset(const Vector3& offset) const {
  return FromBullet(GetRigidBody()->getVelocityInLocalPoint(ToBullet(offset)));
}

void BulletDynamicComponent::SetVelocity(const Vector3& velocity, bool activate) {
  if (!IsFinite(velocity)) return;
  GetRigidBody()->setLinearVelocity(ToBullet(velocity));
  // Setting a zero velocity stops the body but does not wake it, so a sleeping body can be zeroed
  // and stay asleep.
  Wake(activate && !IsZero(velocity));
}

void BulletDynamicComponent::SetAngularVelocity(const Vector3& velocity, bool activate) {
  if (!IsFinite(velocity)) return;
  GetRigidBody()->setAngularVelocity(ToBullet(velocity));
  Wake(activate && !IsZero(velocity));
}

void BulletDynamicComponent::AddVelocity(const Vector3& velocity, bool activate) {
  if (IsZero(velocity) || !IsFinite(velocity)) return;
  btRigidBody* rigid = GetRigidBody();
  rigid->setLinearVelocity(rigid->getLinearVelocity() + ToBullet(velocity));
  Wake(activate);
}

Vector3 BulletDynamicComponent::GetTotalForce() const {
  return FromBullet(GetRigidBody()->getTotalForce());
}

Vector3 BulletDynamicComponent::GetTotalTorque() const {
  return FromBullet(GetRigidBody()->getTotalTorque());
}

void BulletDynamicComponent::ClearForces() {
  GetRigidBody()->clearForces();
}

void BulletDynamicComponent::ApplyImpulse(const Vector3& impulse, bool activate) {
  if (IsZero(impulse) || !IsFinite(impulse)) return;
  GetRigidBody()->applyCentralImpulse(ToBullet(impulse));
  Wake(activate);
}

void BulletDynamicComponent::ApplyImpulseAt(const Vector3& world_point, const Vector3& impulse,
                                            bool activate) {
  if (IsZero(impulse) || !IsFinite(impulse) || !IsFinite(world_point)) return;
  btRigidBody* rigid = GetRigidBody();
  if (rigid->getInvMass() != 0.0f) {
    const btVector3 r = ToBullet(world_point) - body_->getWorldTransform().getOrigin();
    // The library's own form: the linear part through the linear factor and inverse mass, the
    // angular part through the inverse world inertia.
    rigid->applyImpulse(ToBullet(impulse), r);
  }
  Wake(activate);
}

void BulletDynamicComponent::ApplyTorqueImpulse(const Vector3& impulse, bool activate) {
  if (IsZero(impulse) || !IsFinite(impulse)) return;
  btRigidBody* rigid = GetRigidBody();
  // The impulse becomes a change of spin through the inverse world inertia: with 0.5 about an
  // axis, an impulse of 4 adds 2 radians per second.
  rigid->setAngularVelocity(rigid->getAngularVelocity() +
                            rigid->getInvInertiaTensorWorld() * ToBullet(impulse));
  Wake(activate);
}

void BulletDynamicComponent::ApplyForce(const Vector3& force, bool activate) {
  if (IsZero(force) || !IsFinite(force)) return;
  GetRigidBody()->applyCentralForce(ToBullet(force));
  Wake(activate);
}

// Bodies keep the library's default angular factor of 1, so its applyTorque adds the torque
// unchanged.
void BulletDynamicComponent::ApplyForceAt(const Vector3& world_point, const Vector3& force,
                                          bool activate) {
  if (IsZero(force) || !IsFinite(force) || !IsFinite(world_point)) return;
  btRigidBody* rigid = GetRigidBody();
  // applyCentralForce applies the linear factor itself and so gets the plain force, while
  // applyTorque knows nothing of that factor. With factor (1, 1, 0), a force along z therefore
  // gives neither push nor torque.
  const btVector3 factored = ToBullet(force) * rigid->getLinearFactor();
  const btVector3 r = ToBullet(world_point) - body_->getWorldTransform().getOrigin();
  rigid->applyCentralForce(ToBullet(force));
  rigid->applyTorque(r.cross(factored));
  Wake(activate);
}

void BulletDynamicComponent::ApplyTorque(const Vector3& torque, bool activate) {
  if (IsZero(torque) || !IsFinite(torque)) return;
  GetRigidBody()->applyTorque(ToBullet(torque));
  Wake(activate);
}

// Works out one step ahead without changing the body. Damping is applied to the present velocity
// but not to what the force adds: force 10, inverse mass 0.5, step 0.1, velocity 2 and no damping
// give 0.5 + 2 = 2.5.
void BulletDynamicComponent::PredictStep(float time_step, Vector3& linear, Vector3& angular,
                                         Matrix34& transform) const {
  const btRigidBody* rigid = GetRigidBody();
  const btVector3 v =
      rigid->getTotalForce() * rigid->getInvMass() * time_step +
      rigid->getLinearVelocity() * std::pow(1.0f - rigid->getLinearDamping(), time_step);
  const btVector3 w =
      (rigid->getInvInertiaTensorWorld() * rigid->getTotalTorque()) * time_step +
      rigid->getAngularVelocity() * std::pow(1.0f - rigid->getAngularDamping(), time_step);
  btTransform moved;
  btTransformUtil::integrateTransform(body_->getWorldTransform(), v, w, time_step, moved);
  moved.setOrigin(moved.getOrigin() - InBodyAxes(moved.getBasis(), center_of_mass_));
  linear = FromBullet(v);
  angular = FromBullet(w);
  FromBullet(moved, transform);
}

// Extrapolates from the present velocities alone, leaving gathered forces out, unlike PredictStep.
// The result is the body's own transform, with its origin at the centre of mass.
Matrix34& BulletDynamicComponent::PredictWorldTransform(Matrix34& out, float time) const {
  btTransform predicted;
  GetRigidBody()->predictIntegratedTransform(time, predicted);
  FromBullet(predicted, out);
  return out;
}

// --- Mass and inertia ---------------------------------------------------------------------

Vector3 BulletDynamicComponent::ShapeInertia(float mass) const {
  btVector3 inertia(0, 0, 0);
  const btCollisionShape* shape = body_->getCollisionShape();
  // With no shape or no mass the inertia stays zero, which setMassProps stores as a zero inverse,
  // so torques do not turn the body.
  if (shape != nullptr && mass != 0.0f) shape->calculateLocalInertia(mass, inertia);
  // Inertia grows with the square of a uniform scale.
  const float scale = record_.scale;
  return FromBullet(inertia * (scale * scale));
}

void BulletDynamicComponent::ApplyMass(float mass) {
  btRigidBody* rigid = GetRigidBody();
  // Read first, because setMassProps changes the static flag by itself.
  const bool was_static = rigid->isStaticObject();
  rigid->setMassProps(mass, ToBullet(ShapeInertia(mass)));
  // The library's rule marks a massless body static; only the simulation state decides that.
  if (!was_static) {
    rigid->setCollisionFlags(rigid->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
  }
  // setMassProps changes just the inverse inertia in the body's own axes; the world tensor used by
  // the impulse methods has to be rebuilt from it.
  rigid->updateInertiaTensor();
}

void BulletDynamicComponent::SetMass(float mass) {
  if (!IsFinite(mass) || mass < 0.0f) return;
  // Remembered for a static body too, as MakeDynamic applies mass_ when the body is released.
  mass_ = mass;
  if ((record_.flags & PhysicsBodyRecord::kStatic) != 0) return;  // applied when it moves again
  ApplyMass(mass);
}

float BulletDynamicComponent::GetMass() const {
  const float inverse = GetRigidBody()->getInvMass();
  // The library stores the inverse, and zero there stands for a body that cannot be pushed,
  // reported as mass 0. An inverse of 0.25 gives 4.
  return inverse != 0.0f ? 1.0f / inverse : 0.0f;
}

void BulletDynamicComponent::SetInertiaTensorV(const Vector3& inertia) {
  if (!IsFinite(inertia)) return;
  // A zero component gives a zero inverse, which blocks turning about that axis. The world tensor
  // follows at the next UpdateInertiaTensor, and a later ApplyMass replaces these values with the
  // shape's.
  auto inverse = [](float v) { return v != 0.0f ? 1.0f / v : 0.0f; };
  GetRigidBody()->setInvInertiaDiagLocal(
      btVector3(inverse(inertia.x), inverse(inertia.y), inverse(inertia.z)));
}

Matrix33 BulletDynamicComponent::GetInvInertiaTensorWorld() const {
  const btMatrix3x3& m = GetRigidBody()->getInvInertiaTensorWorld();
  // These are the matrix's rows. The tensor is symmetric, so rows and columns hold the same
  // values.
  return {FromBullet(m[0]), FromBullet(m[1]), FromBullet(m[2])};
}

Vector3 BulletDynamicComponent::GetInvInertiaLocal() const {
  return FromBullet(GetRigidBody()->getInvInertiaDiagLocal());
}

void BulletDynamicComponent::UpdateInertiaTensor() {
  GetRigidBody()->updateInertiaTensor();
}

void BulletDynamicComponent::RecomputeInertia() {
  const float inverse = GetRigidBody()->getInvMass();
  // Keeps the mass the body has now, not mass_, so a static body stays at zero while the inertia
  // is taken afresh from the present shape and scale.
  ApplyMass(inverse != 0.0f ? 1.0f / inverse : 0.0f);
}

Vector3 BulletDynamicComponent::GetShapeInertia() const {
  const float inverse = GetRigidBody()->getInvMass();
  return ShapeInertia(inverse != 0.0f ? 1.0f / inverse : 0.0f);
}

float BulletDynamicComponent::ComputeImpulseDenominator(const Vector3& world_point,
                                                        const Vector3& normal) const {
  const btRigidBody* rigid = GetRigidBody();
  const btVector3 r = ToBullet(world_point) - body_->getWorldTransform().getOrigin();
  const btVector3 n = ToBullet(normal);
  const btVector3 c = r.cross(n);
  // This is how much the point's speed along the normal changes per unit of impulse along it; the
  // normal must have unit length. With inverse mass 0.5, inverse inertia 2, r = (1, 0, 0) and n =
  // (0, 1, 0), it is 0.5 + 2 = 2.5, so an impulse of 2 changes that speed by 5.
  return rigid->getInvMass() + n.dot((rigid->getInvInertiaTensorWorld() * c).cross(r));
}

// --- State ----------------------------------------------------------------------------------

SimulationState BulletDynamicComponent::GetSimulationState() const {
  if ((record_.flags & PhysicsBodyRecord::kMerged) != 0) {
    return static_cast<SimulationState>((record_.flags >> 14) & 3);
  }
  return BulletComponent::GetSimulationState();
}

bool BulletDynamicComponent::MakeDynamic(bool dynamic) {
  const bool is_static = (record_.flags & PhysicsBodyRecord::kStatic) != 0;
  // The body is already as asked when these two differ. The false result lets
  // ChangeSimulationState skip StopBody and keep the velocities.
  if (dynamic != is_static) return false;
  btRigidBody* rigid = GetRigidBody();
  PhysicsWorld* world = GetWorld();
  if (dynamic) {
    record_.flags &= ~PhysicsBodyRecord::kStatic;
    // Must come before ApplyMass, which reads this flag: with it still set, a mass_ of zero would
    // leave the body static.
    rigid->setCollisionFlags(rigid->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
    ApplyMass(mass_);
    if (world != nullptr) world->SetRigidBodyMoving(rigid, true);
  } else {
    // Saved before setMassProps zeroes the mass below, so the way back to dynamic can restore it.
    mass_ = GetMass();
    record_.flags |= PhysicsBodyRecord::kStatic;
    if (world != nullptr) world->SetRigidBodyMoving(rigid, false);
    // A static body takes no pushes from the solver.
    rigid->setMassProps(0.0f, btVector3(0, 0, 0));
    rigid->setCollisionFlags(rigid->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    const int state = rigid->getActivationState();
    // A body that is barred from sleeping or from simulation keeps that state.
    if (state != ISLAND_SLEEPING && state != DISABLE_DEACTIVATION && state != DISABLE_SIMULATION) {
      rigid->setActivationState(ISLAND_SLEEPING);
    }
  }
  return true;
}

void BulletDynamicComponent::StopBody() {
  btRigidBody* rigid = GetRigidBody();
  rigid->clearForces();
  rigid->setLinearVelocity(btVector3(0, 0, 0));
  rigid->setAngularVelocity(btVector3(0, 0, 0));
}

// The merged state bits: the requested state kept while merged.
void BulletDynamicComponent::ChangeSimulationState(SimulationState state) {
  Entity* owner = record_.owner;
  auto store = [&] {
    // The low 14 bits are kept and the state goes into bits 14 and 15, where GetSimulationState
    // reads it. Flags 0x0005 with a state of value 2 become 0x8005.
    record_.flags =
        static_cast<uint16_t>((record_.flags & 0x3FFF) | (static_cast<uint16_t>(state) << 14));
  };
  // A merged body only records the request, as it is not simulated by itself. Asking for kNone
  // also has the parent split it off.
  if (IsMerged()) {
    store();
    Entity* parent = owner != nullptr ? owner->GetParent() : nullptr;
    if (state == SimulationState::kNone && parent != nullptr && parent->GetPhysics() != nullptr) {
      parent->GetPhysics()->SplitChild(owner, false);
    }
    return;
  }
  Entity* parent = owner != nullptr ? owner->GetParent() : nullptr;
  const bool wants_merge =
      owner != nullptr && owner->GetHierarchy() != nullptr && owner->GetHierarchy()->merge_physics;
  // If the parent returns null from MergeChild, control falls through and the body is simulated in
  // its own right.
  if (state != SimulationState::kNone && wants_merge && parent != nullptr &&
      parent->GetPhysics() != nullptr &&
      parent->GetPhysics()->MergeChild(owner, false) != nullptr) {
    store();
    return;
  }
  BulletComponent::ChangeSimulationState(state);
  // Any state but kDynamic makes the body static here. Forces and velocities are cleared only when
  // MakeDynamic really switched, so repeating a state does not halt a moving body.
  if (MakeDynamic(state == SimulationState::kDynamic)) StopBody();
}

// Returns whether gravity was off before the call, not whether it is on now.
bool BulletDynamicComponent::EnableGravity(bool on) {
  const bool was_off = (record_.flags & PhysicsBodyRecord::kGravityOff) != 0;
  btRigidBody* rigid = GetRigidBody();
  if (on) {
    record_.flags &= ~PhysicsBodyRecord::kGravityOff;
    rigid->setFlags(rigid->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    PhysicsWorld* world = GetWorld();
    rigid->setGravity(world != nullptr ? world->GetDynamicsWorld()->getGravity()
                                       : btVector3(0, 0, 0));
  } else {
    record_.flags |= PhysicsBodyRecord::kGravityOff;
    // Both steps are needed: the flag keeps the world from giving the body its gravity again, and
    // the zero removes the gravity already stored.
    rigid->setFlags(rigid->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rigid->setGravity(btVector3(0, 0, 0));
  }
  return was_off;
}

bool BulletDynamicComponent::IsGravityEnabled() const {
  return (record_.flags & PhysicsBodyRecord::kGravityOff) == 0;
}

bool BulletDynamicComponent::SetLinearFactor(const Vector3& factor) {
  if (!IsFinite(factor)) return false;
  // The factor scales motion along the world axes, so a zero component holds the body still on
  // that axis.
  GetRigidBody()->setLinearFactor(ToBullet(factor));
  return true;
}

bool BulletDynamicComponent::SetSleepingTreshold(float linear, float angular) {
  if (!IsFinite(linear) || !IsFinite(angular)) return false;
  GetRigidBody()->setSleepingThresholds(linear, angular);
  return true;
}

void BulletDynamicComponent::SetDamping(float linear, float angular) {
  if (!IsFinite(linear) || !IsFinite(angular)) return;
  // Keeping damping within 0 to 1 also keeps the base of the powers in PredictStep from going
  // negative.
  GetRigidBody()->setDamping(std::clamp(linear, 0.0f, 1.0f), std::clamp(angular, 0.0f, 1.0f));
}

float BulletDynamicComponent::GetLinearDamping() const {
  return GetRigidBody()->getLinearDamping();
}

float BulletDynamicComponent::GetAngularDamping() const {
  return GetRigidBody()->getAngularDamping();
}

// --- Transforms -----------------------------------------------------------------------------

bool BulletDynamicComponent::TransformFromEntity(btTransform& out, float& scale,
                                                 const EntityTransform& world) {
  // The base places the body at the entity's origin, and the offset then moves it to the centre of
  // mass. With the entity at y = 10, no rotation, scale 2 and offset (0, 1, 0), the body lands at
  // y = 12. A zero scale adds no offset.
  const bool second = BulletComponent::TransformFromEntity(out, scale, world);
  const Vector3& o = center_of_mass_;
  if (scale == 0.0f) return second;
  const btMatrix3x3& basis = out.getBasis();
  if (!second && scale != 1.0f && std::fabs(1.0f - scale) > kDynamicScaleTolerance) {
    out.setOrigin(out.getOrigin() + InBodyAxes(basis, o) * scale);
  } else {
    // The record's own axes carry the offset: unscaled, or scaled by less than the tolerance.
    const Matrix33& axes = world.matrix.axes;
    const Vector3 shift = second ? FromBullet(InBodyAxes(basis, o))
                                 : axes.right * o.x + axes.up * o.y + axes.forward * o.z;
    out.setOrigin(out.getOrigin() + ToBullet(shift));
  }
  return second;
}

void BulletDynamicComponent::SetTransform(const EntityTransform& world) {
  btTransform transform;
  float scale = 1.0f;
  TransformFromEntity(transform, scale, world);
  const btTransform& current = body_->getWorldTransform();
  // Compared exactly, so setting the same placement again costs no shape sync or bounds update.
  if (transform.getBasis() == current.getBasis() && transform.getOrigin() == current.getOrigin() &&
      scale == record_.scale) {
    return;
  }
  // Stored before the sync, since SyncSolverShape reads the scale from the record.
  record_.scale = scale;
  SyncSolverShape(false);
  if (IsMerged()) {
    body_->setWorldTransform(transform);
    body_->setInterpolationWorldTransform(transform);
    UpdateMergedChildTransforms();
    return;
  }
  btRigidBody* rigid = GetRigidBody();
  PhysicsWorld* physics = GetWorld();
  if (physics == nullptr || !physics->Contains(body_)) {
    body_->setWorldTransform(transform);
    // The interpolation transform is set along with the real one, so the library does not see the
    // jump as motion to smooth.
    body_->setInterpolationWorldTransform(transform);
    return;
  }
  rigid->setCenterOfMassTransform(transform);
  // The broadphase still has the box of the old place. A body without a shape has no box to
  // update.
  if (body_->getCollisionShape() != nullptr) physics->UpdateObjectAabb(body_);
}

void BulletDynamicComponent::StoreTransform(const EntityTransform& world) {
  btTransform transform;
  float scale = 1.0f;
  TransformFromEntity(transform, scale, world);
  record_.scale = scale;
  body_->setWorldTransform(transform);
  if (Entity* owner = record_.owner) owner->SendEvent(EntityEvents::PHYSICSMOVE);
}

// Undoes the offset added by TransformFromEntity: a body at y = 12 with scale 2 and offset 1 gives
// the entity y = 10. The scale is returned apart, and the axes written to out are unscaled.
float BulletDynamicComponent::EntityTransformOf(const btTransform& body, Matrix34& out) const {
  // The body's origin is the centre of mass; the entity's lies the (scaled) offset behind it.
  const float scale = record_.scale;
  btTransform entity = body;
  entity.setOrigin(body.getOrigin() - InBodyAxes(body.getBasis(), center_of_mass_) * scale);
  FromBullet(entity, out);
  return scale;
}

Matrix34& BulletDynamicComponent::GetWorldTransform(Matrix34& out) const {
  const float scale = EntityTransformOf(body_->getWorldTransform(), out);
  if (scale != 1.0f) out.axes.Scale(scale);
  return out;
}

void BulletDynamicComponent::OnSimulated(const btTransform& transform) {
  Entity* owner = record_.owner;
  if (owner == nullptr) return;
  Matrix34 matrix;
  const float scale = EntityTransformOf(transform, matrix);
  // The scale is passed beside the matrix because EntityTransformOf leaves it out of the axes.
  owner->SetWorldTransformScaled(matrix, scale);
}

void BulletDynamicComponent::DeliverSimulated() {
  // Uses the transform last stored by the motion state, so it makes sense once the library has
  // written one.
  OnSimulated(motion_state_->GetSimulated());
}

}  // namespace tsr
