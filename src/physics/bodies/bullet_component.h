#pragma once
// BulletComponent: a static or kinematic body over one collision object of the physics library.
// The component owns the object and the compound shapes it builds (a model's shared geometry
// and named shapes are only detached); the object carries the engine's body record.
//
//   auto* body = new BulletComponent;
//   body->AttachBody(entity, PhysicsBodyRecord::kStatic);
//   body->BuildCollisionShape(descs, count, {0, 0, 0});
//   entity->SetPhysics(body);
//   body->ChangeSimulationState(SimulationState::kStatic);

#include <cstdint>

#include "physics/bodies/physics_component.h"
#include "physics/query/physics_body_record.h"

class btCollisionObject;
class btCollisionShape;
class btTransform;

namespace tsr {

class PhysicsWorld;

class BulletComponent : public PhysicsComponent {
  TSR_TYPED_ITEM(BulletComponent, PhysicsComponent);

 public:
  // Cap on the geometry index a script may name: an index is refused at the child count.
  BulletComponent();
  ~BulletComponent() override;

  // Makes the body (a collision object without a shape) for `owner` with the given flags.
  void AttachBody(Entity* owner, uint16_t flags);
  btCollisionObject* GetBody() const { return body_; }
  const PhysicsBodyRecord& GetBodyRecord() const { return record_; }
  // The merge code keeps a merged body's flag and stored state here.
  void SetBodyFlags(uint16_t flags) { record_.flags = flags; }

  uint32_t GetMemorySize() const override;
  Entity* GetOwnerEntity() const override { return record_.owner; }

  bool IsActive() const override;
  SimulationState GetSimulationState() const override;
  void ChangeSimulationState(SimulationState state) override;
  void SetResponseIndex(uint8_t index) override { record_.response_index = index; }
  uint8_t GetResponseIndex() const override { return record_.response_index; }
  bool IsKinematic() const override { return (record_.flags & PhysicsBodyRecord::kKinematic) != 0; }
  void SetKinematic(bool on) override;
  bool SetActive(int32_t mode) override;
  bool SetBodyOption(bool on) override;

  bool BuildCollisionShape(PhysicsGeomDesc* descs, int32_t count,
                           const Vector3& center_of_mass_offset) override;
  void RemoveGeoms(const PhysicsGeomDesc* descs, int32_t count) override;
  int32_t GetNumGeoms() const override;
  bool GetGeomInfo(int32_t index, CollisionGeometryEntry& out) const override;
  bool UpdateGeometries(uint32_t layer_mask, uint32_t layer_override) override;
  Matrix34& GetGeomWorldTransform(Matrix34& out, int32_t index) const override;
  Matrix34& GetGeomTransform(Matrix34& out, int32_t index) const override;
  Matrix34& GetGeomDirectTransform(Matrix34& out, int32_t index) const override;
  Vector3 GetGeomWorldPosition(int32_t index) const override;
  Vector3 GetGeomPosition(int32_t index) const override;
  Vector3 GetGeomDirectPosition(int32_t index) const override;
  bool GetGeomWorldBounds(int32_t index, Vector3& min, Vector3& max) const override;
  bool GetGeomDirectBounds(int32_t index, Vector3& min, Vector3& max) const override;
  bool GetGeomSurfaces(int32_t index, GenericArray<SurfaceProperties*>& out) const override;
  bool SetGeomTransform(int32_t index, const Matrix34& transform, bool recompute) override;
  void RecalculateBounds() override;
  void SetGeomMaterial(int32_t index, PhysicsMaterial* material) override;
  int32_t FindGeom(const char* name) const override;
  void UpdateGeometryBones(const GeometryPoseSource& pose, bool update_bounds) override;
  // The body's shape becomes `model`'s (shared, or built from it for a dynamic body or a layer
  // change the shared shape cannot take).
  void UseCollisionGeometry(CollisionGeometry* model, uint32_t layer_mask, uint32_t layer_override);

  void GetWorldBounds(Aabb& out) const override;
  void SetTransform(const EntityTransform& world) override;
  void StoreTransform(const EntityTransform& world) override;
  Matrix34& GetWorldTransform(Matrix34& out) const override;
  Matrix34& GetDirectWorldTransform(Matrix34& out) const override;
  float GetScale() const override { return record_.scale; }
  void UpdateSimulateEvents(Entity* entity, uint32_t old_mask, uint32_t new_mask) override;
  void RefreshBroadphase() override;

  void SetInteractionLayer(uint32_t mask, int32_t index) override;
  uint32_t GetInteractionLayer(int32_t index) const override;
  void EnableCCD(float motion_threshold, float swept_sphere_radius) override;
  // Velocities that carry the body to `target` in `time_step` seconds (only a dynamic body
  // moves). A step that is not positive, or velocities that are not finite, change nothing.
  void SetTargetMatrix(const Matrix34& target, float time_step, bool activate) override;
  float GetCCDRadius() const override { return ccd_radius_; }
  bool TraceAgainst(Entity* entity, BaseTrace& trace, TraceResult& hit, uint32_t extra) override;
  bool ContactTest(Entity* entity, BaseTrace& query, TraceResult& contact) override;

  // The library transform and body scale of an entity transform record; true when the record
  // uses its second scale (the body then wants a rescaled shape).
  virtual bool TransformFromEntity(btTransform& out, float& scale, const EntityTransform& world);
  // Writes a transform the library produced back to the owner; a body that never moves has none.
  virtual void OnSimulated(const btTransform& transform) {}

 protected:
  // Takes `body` as the component's body, for `owner`, with the given flags.
  void AdoptBody(btCollisionObject* body, Entity* owner, uint16_t flags);
  PhysicsWorld* GetWorld() const;
  // Releases the body's shape: owned shapes are deleted, shared ones only detached.
  void ReleaseShape();
  // The body's shape as a compound, or null.
  btCollisionShape* GetCompound() const;
  bool IsChildIndex(int32_t index) const;
  // Gives the library the body's shape at the body scale (see SolverShapeOf); `rebuilt` when
  // the shape's children changed in place.
  void SyncSolverShape(bool rebuilt);
  bool BuildShapeFromDescs(PhysicsGeomDesc* descs, int32_t count, const Vector3& offset);
  void DropSolverShape();

  btCollisionObject* body_ = nullptr;
  PhysicsBodyRecord record_;
  float ccd_radius_ = 0.0f;
  // What record_.solver_shape was made from; a copy the component owns is deleted with it, one
  // of the collision geometry's shared copies is not.
  const btCollisionShape* solver_base_ = nullptr;
  float solver_scale_ = 1.0f;
  bool owns_solver_shape_ = false;
  // Whether the owner's step events go with the body (not so for one of several bodies).
  bool owns_entity_events_ = true;
};

}  // namespace tsr
