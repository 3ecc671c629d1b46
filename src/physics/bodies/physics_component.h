/*
 * Defines the abstract base through which callers handle a physics body without asking its kind
 * first. Much of it has a harmless default, while the owner, the simulation state, the transforms,
 * the scale and the geometry details are pure and must come from the concrete body. The default
 * setters drop their values, so a getter called afterwards still gives the default. The only data
 * held here is a counted reference to the collision geometry, which derived classes can reach
 * directly and others read through an accessor.
 */
#pragma once
// PhysicsComponent: the interface of every physics body, held in an entity's physics slot. The
// entity code, the script natives of "Physics", joints, ragdolls and traces call it. The
// defaults here are a body that does nothing: no velocity, no mass, no geometry, never hit.
// BulletComponent implements it over the physics library.

#include <cstdint>

#include "entity_runtime/components/entity_physics.h"
#include "entity_runtime/entities/entity_transform.h"
#include "entity_runtime/world/trace_result.h"
#include "system/containers/generic_array.h"
#include "system/core/base_item.h"
#include "system/core/ref_count.h"
#include "system/math/math_types.h"

class btCollisionShape;

namespace tsr {

class CollisionGeometry;
class Entity;
class PhysicsMaterial;
class SurfaceProperties;
struct CollisionGeometryEntry;
struct PhysicsGeomDesc;

// Where an animated body's bones are: a bone's transform applied to a local transform.
class GeometryPoseSource {
 public:
  virtual ~GeometryPoseSource() = default;
  // Bones are reached through this one call, so geometry code can follow an animation without
  // knowing the mesh or skeleton behind it.
  virtual bool ApplyBone(int32_t bone, const Matrix34& local, Matrix34& out) const = 0;
};

class PhysicsComponent : public EntityPhysics {
  TSR_TYPED_ITEM(PhysicsComponent, EntityComponent);

 public:
  PhysicsComponent();
  ~PhysicsComponent() override;

  // --- Dynamics (a static body has none) ------------------------------------------
  virtual Entity* GetOwnerEntity() const = 0;
  // As these defaults are not pure, a derived method with a slightly different signature would
  // hide the default instead of overriding it, and calls through this class would land in the
  // empty body. Marking it `override` turns that into a compile error.
  virtual Vector3 GetVelocity() const { return {}; }
  Vector3 GetVelocityAt(const Vector3& world_point) const override { return {}; }
  virtual Vector3 GetVelocityAtOffset(const Vector3& offset) const { return {}; }
  virtual void SetVelocity(const Vector3& velocity, bool activate) {}
  virtual void AddVelocity(const Vector3& velocity, bool activate) {}
  virtual Vector3 GetAngularVelocity() const { return {}; }
  virtual void SetAngularVelocity(const Vector3& velocity, bool activate) {}
  virtual Vector3 GetTotalForce() const { return {}; }
  virtual Vector3 GetTotalTorque() const { return {}; }
  virtual void ClearForces() {}
  virtual void ApplyImpulse(const Vector3& impulse, bool activate) {}
  virtual void ApplyImpulseAt(const Vector3& world_point, const Vector3& impulse, bool activate) {}
  virtual void ApplyTorqueImpulse(const Vector3& impulse, bool activate) {}
  virtual void ApplyForce(const Vector3& force, bool activate) {}
  virtual void ApplyForceAt(const Vector3& world_point, const Vector3& force, bool activate) {}
  virtual void ApplyTorque(const Vector3& torque, bool activate) {}
  // The default leaves all three outputs untouched, so a caller has to initialise them before the
  // call.
  virtual void PredictStep(float time_step, Vector3& linear, Vector3& angular,
                           Matrix34& transform) const {}
  // The default ignores `time`: a body that does not move is where it is now at any later moment.
  virtual Matrix34& PredictWorldTransform(Matrix34& out, float time) const {
    return GetWorldTransform(out);
  }
  virtual void SetTargetMatrix(const Matrix34& target, float time_step, bool activate) {}
  // The motion threshold comes first and the sphere radius second; both are floats, so swapped
  // arguments would compile.
  virtual void EnableCCD(float motion_threshold, float swept_sphere_radius) {}
  virtual void SetMass(float mass) {}
  // Zero stands for an immovable body, as in the physics library, and not for a very light one.
  virtual float GetMass() const { return 0.0f; }
  virtual void SetInertiaTensorV(const Vector3& inertia) {}
  virtual Matrix33 GetInvInertiaTensorWorld() const;
  virtual Vector3 GetInvInertiaLocal() const { return {}; }
  virtual void UpdateInertiaTensor() {}
  virtual void RecomputeInertia() {}
  virtual Vector3 GetShapeInertia() const { return {}; }
  // Zero is what an immovable body adds to the sum for a contact pair: denominators of 0.5 and 0
  // give 0.5. A caller that divides by this value alone must check for zero.
  virtual float ComputeImpulseDenominator(const Vector3& world_point, const Vector3& normal) const {
    return 0.0f;
  }

  // --- State -----------------------------------------------------------------------
  virtual bool IsActive() const { return false; }
  bool IsDynamic() const override { return false; }
  // Pure, so a concrete body has to report a state even if it leaves ChangeSimulationState empty.
  SimulationState GetSimulationState() const override = 0;
  virtual void ChangeSimulationState(SimulationState state) {}
  virtual void SetResponseIndex(uint8_t index) {}
  virtual uint8_t GetResponseIndex() const { return 0; }
  virtual bool IsKinematic() const { return false; }
  virtual void SetKinematic(bool on) {}
  // The default reports gravity as on whatever was asked: after EnableGravity(false),
  // IsGravityEnabled still returns true.
  virtual bool EnableGravity(bool on) { return true; }
  virtual bool IsGravityEnabled() const { return true; }
  // The activity before the call. 2: never sleep; 0: sleep; other: wake.
  virtual bool SetActive(int32_t mode) { return false; }
  virtual bool SetBodyOption(bool on) { return true; }
  virtual bool SetLinearFactor(const Vector3& factor) { return false; }
  virtual bool SetSleepingTreshold(float linear, float angular) { return false; }
  virtual void SetDamping(float linear, float angular) {}
  virtual float GetLinearDamping() const { return 0.0f; }
  virtual float GetAngularDamping() const { return 0.0f; }

  // --- Geometry ----------------------------------------------------------------------
  virtual bool BuildCollisionShape(PhysicsGeomDesc* descs, int32_t count,
                                   const Vector3& center_of_mass_offset) {
    // No shape was built and the descriptors were not touched, so whatever shapes they hold remain
    // the caller's concern.
    return false;
  }
  virtual void RemoveGeoms(const PhysicsGeomDesc* descs, int32_t count) {}
  // With a count of zero, a loop over the geometries never reaches the accessors that take an
  // index.
  virtual int32_t GetNumGeoms() const { return 0; }
  virtual bool GetGeomInfo(int32_t index, CollisionGeometryEntry& out) const = 0;
  virtual bool UpdateGeometries(uint32_t layer_mask, uint32_t layer_override) = 0;
  virtual Matrix34& GetGeomWorldTransform(Matrix34& out, int32_t index) const = 0;
  virtual Matrix34& GetGeomTransform(Matrix34& out, int32_t index) const = 0;
  virtual Matrix34& GetGeomDirectTransform(Matrix34& out, int32_t index) const = 0;
  virtual Vector3 GetGeomWorldPosition(int32_t index) const = 0;
  virtual Vector3 GetGeomPosition(int32_t index) const = 0;
  virtual Vector3 GetGeomDirectPosition(int32_t index) const = 0;
  virtual bool GetGeomWorldBounds(int32_t index, Vector3& min, Vector3& max) const = 0;
  virtual bool GetGeomDirectBounds(int32_t index, Vector3& min, Vector3& max) const = 0;
  virtual bool GetGeomSurfaces(int32_t index, GenericArray<SurfaceProperties*>& out) const = 0;
  virtual bool SetGeomTransform(int32_t index, const Matrix34& transform, bool recompute) {
    return false;
  }
  virtual void RecalculateBounds() {}
  virtual void SetGeomMaterial(int32_t index, PhysicsMaterial* material) {}
  // -1 means not found, so the result must be tested before it is used as an index.
  virtual int32_t FindGeom(const char* name) const { return -1; }
  virtual void UpdateGeometryBones(const GeometryPoseSource& pose, bool update_bounds) {}

  // --- Merging -------------------------------------------------------------------------
  virtual bool IsMerged() const { return false; }
  virtual bool HasMergedChildren() const { return false; }
  bool HasCompoundShape() const override { return false; }
  // Null tells the caller that the child was not merged and keeps its own body.
  Entity* MergeChild(Entity* child, bool shapes_only) override { return nullptr; }
  void SplitChild(Entity* child, bool shapes_only) override {}

  // --- Transforms and bounds ----------------------------------------------------------
  void GetWorldBounds(Aabb& out) const override { out = Aabb{}; }
  void SetTransform(const EntityTransform& world) override {}
  virtual void StoreTransform(const EntityTransform& world) {}
  virtual Matrix34& GetWorldTransform(Matrix34& out) const = 0;
  virtual Matrix34& GetDirectWorldTransform(Matrix34& out) const = 0;
  virtual float GetScale() const = 0;
  // A pointer, not a copy: the dynamic body returns the address of its own member, so the result
  // must not be kept beyond the life of the body.
  virtual const Vector3* GetCenterOfMass() const;
  void UpdateSimulateEvents(Entity* entity, uint32_t old_mask, uint32_t new_mask) override {}
  virtual void RefreshBroadphase() {}

  // --- Layers, queries --------------------------------------------------------------
  virtual void SetInteractionLayer(uint32_t mask, int32_t index) {}
  // All 32 bits are set, so a test against any mask that is not zero succeeds.
  uint32_t GetInteractionLayer(int32_t index) const override { return 0xFFFFFFFFu; }
  virtual float GetCCDRadius() const { return 0.0f; }
  // The base answers "hit" without filling anything, as the interface always has.
  bool TraceAgainst(Entity* entity, BaseTrace& trace, TraceResult& hit, uint32_t extra) override {
    return true;
  }
  // Here too true comes with `contact` left as it was passed, so the return value alone does not
  // prove that it was filled.
  virtual bool ContactTest(Entity* entity, BaseTrace& query, TraceResult& contact) { return true; }

  // A borrowed pointer, null when no geometry is set. Code that keeps it longer than this
  // component holds the geometry needs a reference of its own.
  CollisionGeometry* GetCollisionGeometry() const { return collision_geometry_.Get(); }

 protected:
  // Keeps the geometry alive for as long as the component refers to it; destroying the component
  // gives up that share.
  RefPtr<CollisionGeometry> collision_geometry_;
};

}  // namespace tsr
