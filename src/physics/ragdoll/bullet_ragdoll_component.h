#pragma once
// BulletRagdollComponent: a ragdoll replaces the animation of an entity's animated mesh by one
// dynamic body per selected skeleton bone, linked by 6-DOF joints. It holds its "RagdollDef";
// Enable builds the bodies from the definition tree at the current pose and makes the ragdoll
// the entity's physics; each simulated body then writes its bone (the root body also moves the
// entity); Disable releases the bodies and hands the bones back to the animation.
//
//   auto* ragdoll = new BulletRagdollComponent(entity, definition, layers);
//   ragdoll->SetPoseSource(std::move(source));
//   entity->AddComponent(ragdoll);
//   ragdoll->Enable();

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "physics/bodies/physics_component.h"
#include "physics/world/physics_world.h"
#include "visual/objects/skeleton/skeleton.h"

class btTypedConstraint;

namespace tsr {

class BaseContainer;
class BulletBoneComponent;
class RagdollPoseSource;

class BulletRagdollComponent : public PhysicsComponent {
  TSR_TYPED_ITEM(BulletRagdollComponent, PhysicsComponent);

 public:
  // A body's place in the list is its 8-bit ragdoll index: body 256 would be taken for the
  // root.
  static constexpr size_t kMaxBodies = 256;

  BulletRagdollComponent(Entity* owner, RefPtr<BaseContainer> definition, uint32_t layer_mask);
  ~BulletRagdollComponent() override;

  void SetPoseSource(std::unique_ptr<RagdollPoseSource> source);
  RagdollPoseSource* GetPoseSource() const { return pose_source_.get(); }
  BaseContainer* GetDefinition() const { return definition_.Get(); }

  // Builds the bodies and makes the ragdoll the owner's physics; false when it already is, or
  // when nothing was built (the ragdoll then stays an ordinary component).
  bool Enable();
  // Releases the bodies and leaves the ragdoll an ordinary component of its owner; with
  // `restore` the owner's transforms and pose are computed anew. False when not enabled.
  bool Disable(bool restore);
  // Destroys the joints, the collision blocks and the bodies.
  void ReleaseBodies();
  // Writes a simulated body's transform: body 0 moves the entity, every body its bone.
  bool ApplyBodyTransform(uint32_t index, const Matrix34& transform);

  size_t GetBodyCount() const { return bodies_.size(); }
  BulletBoneComponent* GetBody(size_t index) const { return bodies_[index]; }
  size_t GetJointCount() const { return joints_.size(); }
  size_t GetCollisionBlockCount() const { return blocks_.size(); }
  const uint64_t* GetPhysicsBoneMask() const { return bone_mask_; }
  // What the next build gives its bodies.
  void SetSleepingThresholds(float linear, float angular);
  void SetBodyDamping(float linear, float angular);

  // --- PhysicsComponent -----------------------------------------------------------------
  bool IsDynamic() const override { return true; }
  uint32_t GetMemorySize() const override;
  Entity* GetOwnerEntity() const override { return owner_; }
  void ApplyImpulse(const Vector3& impulse, bool activate) override;
  void SetMass(float mass) override;
  float GetMass() const override { return mass_; }
  bool IsActive() const override;
  SimulationState GetSimulationState() const override;
  void ChangeSimulationState(SimulationState state) override;
  bool EnableGravity(bool on) override;
  bool IsGravityEnabled() const override { return gravity_; }
  bool SetActive(int32_t mode) override;
  void GetWorldBounds(Aabb& out) const override;
  // Moves every body with the root body, so that the entity stands at `world`.
  void SetTransform(const EntityTransform& world) override;
  Matrix34& GetWorldTransform(Matrix34& out) const override;
  Matrix34& GetDirectWorldTransform(Matrix34& out) const override;
  float GetScale() const override { return 1.0f; }
  void RefreshBroadphase() override;
  uint32_t GetInteractionLayer(int32_t index) const override { return layer_mask_; }
  bool TraceAgainst(Entity* entity, BaseTrace& trace, TraceResult& hit, uint32_t extra) override;

  // A ragdoll has no geometry of its own: its bodies have.
  bool GetGeomInfo(int32_t index, CollisionGeometryEntry& out) const override { return false; }
  bool UpdateGeometries(uint32_t layer_mask, uint32_t layer_override) override { return false; }
  Matrix34& GetGeomWorldTransform(Matrix34& out, int32_t index) const override;
  Matrix34& GetGeomTransform(Matrix34& out, int32_t index) const override;
  Matrix34& GetGeomDirectTransform(Matrix34& out, int32_t index) const override;
  Vector3 GetGeomWorldPosition(int32_t index) const override;
  Vector3 GetGeomPosition(int32_t index) const override { return {}; }
  Vector3 GetGeomDirectPosition(int32_t index) const override { return {}; }
  bool GetGeomWorldBounds(int32_t index, Vector3& min, Vector3& max) const override {
    return false;
  }
  bool GetGeomDirectBounds(int32_t index, Vector3& min, Vector3& max) const override {
    return false;
  }
  bool GetGeomSurfaces(int32_t index, GenericArray<SurfaceProperties*>& out) const override {
    return false;
  }

 private:
  friend class RagdollBuilder;

  // Walks the definition tree into bodies, joints and collision blocks.
  bool CreateRagdoll(PhysicsWorld* world);
  BulletBoneComponent* CreateBoneBody(PhysicsWorld* world, const Matrix34& body_world,
                                      const Matrix34& bone_transform, int32_t bone,
                                      PhysicsGeomDesc* descs, int32_t count, float mass,
                                      const std::string& name);
  // The world the bodies were built in: the owner's, or the one it had at the build.
  PhysicsWorld* BuildWorld() const;

  Entity* owner_;
  Matrix34 root_offset_;
  uint32_t layer_mask_;
  int32_t active_mode_ = 0;
  uint64_t bone_mask_[kBoneMaskWords] = {};
  float mass_ = 1.0f;
  float angular_sleeping_ = 0.9f;
  float linear_sleeping_ = 1.0f;
  float angular_damping_ = 0.01f;
  float linear_damping_ = 0.01f;
  bool gravity_ = false;
  RefPtr<BaseContainer> definition_;
  std::unique_ptr<RagdollPoseSource> pose_source_;
  std::vector<BulletBoneComponent*> bodies_;
  std::vector<btTypedConstraint*> joints_;
  std::vector<IgnoreCollisionHandle> blocks_;
  PhysicsWorld* built_in_ = nullptr;
};

}  // namespace tsr
