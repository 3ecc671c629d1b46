#pragma once
// BulletDynamicComponent: a simulated rigid body. It adds mass, inertia, velocities, forces,
// damping, gravity and sleeping to BulletComponent, keeps the centre of mass apart from the
// entity's origin (the body's origin is the centre of mass), and writes the transforms the
// library produces back to the entity (OnSimulated, from the world's step).
//
// Values from scripts that are not finite, and negative masses, are refused: one of them would
// spread through the solver to every body it touches.

#include <cstdint>

#include "physics/bodies/bullet_component.h"
#include "physics/world/simulated_body.h"

class btRigidBody;

namespace tsr {

class BodyMotionState;

class BulletDynamicComponent : public BulletComponent, public SimulatedBody {
  TSR_TYPED_ITEM(BulletDynamicComponent, BulletComponent);

 public:
  explicit BulletDynamicComponent(const Vector3& center_of_mass_offset);
  ~BulletDynamicComponent() override;

  // Makes the rigid body (no shape, no mass yet) for `owner` with the given flags.
  void AttachRigidBody(Entity* owner, uint16_t flags);
  btRigidBody* GetRigidBody() const;

  bool IsDynamic() const override { return true; }

  Vector3 GetVelocity() const override;
  Vector3 GetVelocityAt(const Vector3& world_point) const override;
  Vector3 GetVelocityAtOffset(const Vector3& offset) const override;
  void SetVelocity(const Vector3& velocity, bool activate) override;
  void AddVelocity(const Vector3& velocity, bool activate) override;
  Vector3 GetAngularVelocity() const override;
  void SetAngularVelocity(const Vector3& velocity, bool activate) override;
  Vector3 GetTotalForce() const override;
  Vector3 GetTotalTorque() const override;
  void ClearForces() override;
  void ApplyImpulse(const Vector3& impulse, bool activate) override;
  void ApplyImpulseAt(const Vector3& world_point, const Vector3& impulse, bool activate) override;
  void ApplyTorqueImpulse(const Vector3& impulse, bool activate) override;
  void ApplyForce(const Vector3& force, bool activate) override;
  void ApplyForceAt(const Vector3& world_point, const Vector3& force, bool activate) override;
  void ApplyTorque(const Vector3& torque, bool activate) override;
  void PredictStep(float time_step, Vector3& linear, Vector3& angular,
                   Matrix34& transform) const override;
  Matrix34& PredictWorldTransform(Matrix34& out, float time) const override;

  void SetMass(float mass) override;
  float GetMass() const override;
  void SetInertiaTensorV(const Vector3& inertia) override;
  Matrix33 GetInvInertiaTensorWorld() const override;
  Vector3 GetInvInertiaLocal() const override;
  void UpdateInertiaTensor() override;
  void RecomputeInertia() override;
  Vector3 GetShapeInertia() const override;
  float ComputeImpulseDenominator(const Vector3& world_point, const Vector3& normal) const override;

  SimulationState GetSimulationState() const override;
  void ChangeSimulationState(SimulationState state) override;
  bool EnableGravity(bool on) override;
  bool IsGravityEnabled() const override;
  bool SetLinearFactor(const Vector3& factor) override;
  bool SetSleepingTreshold(float linear, float angular) override;
  void SetDamping(float linear, float angular) override;
  float GetLinearDamping() const override;
  float GetAngularDamping() const override;

  bool IsMerged() const override;
  bool HasMergedChildren() const override;
  bool HasCompoundShape() const override;
  // The top merge ancestor's entity, or null when refused.
  Entity* MergeChild(Entity* child, bool shapes_only) override;
  void SplitChild(Entity* child, bool shapes_only) override;
  void SplitBody(BulletComponent* child_body, bool shapes_only);
  // Moves this merged body's shapes in every merge ancestor's compound to where it now is.
  void UpdateMergedChildTransforms();
  // Places a merged body's shapes (transforms and layers) anew in every merge ancestor's
  // compound, up the chain. Returns the top ancestor's body, or null when the body is merged
  // into none.
  static BulletDynamicComponent* RefreshMergedEntries(const BulletComponent& body);
  // The top body's layer mask from its children, its broadphase entry re-made when it changed.
  void RefreshMergedLayers();

  void SetTransform(const EntityTransform& world) override;
  void StoreTransform(const EntityTransform& world) override;
  Matrix34& GetWorldTransform(Matrix34& out) const override;
  const Vector3* GetCenterOfMass() const override { return &center_of_mass_; }
  bool TransformFromEntity(btTransform& out, float& scale, const EntityTransform& world) override;
  void OnSimulated(const btTransform& transform) override;
  // OnSimulated with the transform the library last gave the body's motion state.
  void DeliverSimulated() override;

 protected:
  // Joins or leaves the world's moving bodies; true when it changed.
  bool MakeDynamic(bool dynamic);
  // Stops a body that changed between static and dynamic.
  void StopBody();

 private:
  // The entity's unscaled transform for a body transform; returns the scale it takes.
  float EntityTransformOf(const btTransform& body, Matrix34& out) const;
  // The shape's local inertia for `mass` at the body scale (the library's takes no scale).
  Vector3 ShapeInertia(float mass) const;
  void ApplyMass(float mass);
  void Wake(bool activate);

  Vector3 center_of_mass_;
  // The mass a body set static keeps for when it moves again.
  float mass_ = 0.0f;
  BodyMotionState* motion_state_ = nullptr;
};

}  // namespace tsr
