/*
 * Turns an entity's animated skeleton into a set of jointed bone bodies and lets them drive the
 * entity and its bones. Enable builds the bodies through RagdollBuilder, records where the entity
 * sits relative to the root body, and takes over as the entity's physics; Disable undoes this and
 * goes back to being a plain component. In between, simulated transforms arrive at
 * ApplyBodyTransform, where body 0 moves the entity and the bodies write bone overrides to the
 * pose source. The list order matters, since index 0 is the root. Settings made while no bodies
 * exist are stored and used at the next build.
 */
#include "physics/ragdoll/bullet_ragdoll_component.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <utility>

#include "entity_runtime/entities/entity.h"
#include "physics/geometry/collision_geometry.h"
#include "physics/joints/physics_joint.h"
#include "physics/materials/physics_material_record.h"
#include "physics/materials/surface_properties.h"
#include "physics/query/bullet_convert.h"
#include "physics/query/finite_values.h"
#include "physics/query/layer_matrix.h"
#include "physics/query/shape_tag.h"
#include "physics/ragdoll/bullet_bone_component.h"
#include "physics/ragdoll/ragdoll_builder.h"
#include "physics/ragdoll/ragdoll_pose_source.h"
#include "reflection/containers/base_container.h"
#include "system/log/log.h"
#include "system/log/log_scope.h"
#include "system/math/transform_math.h"
#include "visual/objects/mesh/mesh_object.h"

namespace tsr {
namespace {

Matrix34 Identity() {
  Matrix34 out;
  out.SetIdentity();
  return out;
}

}  // namespace

// Nothing is built here; bodies exist only after Enable succeeds.
BulletRagdollComponent::BulletRagdollComponent(Entity* owner, RefPtr<BaseContainer> definition,
                                               uint32_t layer_mask)
    : owner_(owner),
      root_offset_(Identity()),
      layer_mask_(layer_mask),
      definition_(std::move(definition)) {}

BulletRagdollComponent::~BulletRagdollComponent() {
  ReleaseBodies();
}

void BulletRagdollComponent::SetPoseSource(std::unique_ptr<RagdollPoseSource> source) {
  pose_source_ = std::move(source);
}

// Values that are not finite are refused here, not only when a build hands them on.
void BulletRagdollComponent::SetSleepingThresholds(float linear, float angular) {
  // One bad value rejects the pair. The stored thresholds are read in CreateBoneBody, so bodies
  // already built keep theirs.
  if (!IsFinite(linear) || !IsFinite(angular)) return;
  linear_sleeping_ = linear;
  angular_sleeping_ = angular;
}

void BulletRagdollComponent::SetBodyDamping(float linear, float angular) {
  if (!IsFinite(linear) || !IsFinite(angular)) return;
  linear_damping_ = linear;
  angular_damping_ = angular;
}

// The owner's present world wins; the world of the build is the fallback, for instance when the
// owner has left its world while bodies still exist.
PhysicsWorld* BulletRagdollComponent::BuildWorld() const {
  PhysicsWorld* world = GetPhysicsWorld(owner_);
  return world != nullptr ? world : built_in_;
}

// --- Build and release ------------------------------------------------------------------------

bool BulletRagdollComponent::CreateRagdoll(PhysicsWorld* world) {
  if (!definition_ || world == nullptr) return false;
  // What the build logs is told apart by the definition it reads.
  struct Scope {
    // Remembers whether the push succeeded, so that the destructor pops on every return path but
    // only what was really pushed.
    bool open;
    ~Scope() {
      if (open) LogScope::Pop();
    }
  } scope{LogScope::PushResource(PHYSICS, "CreateRagdoll", definition_->GetName(), 0) != nullptr};
  const Skeleton* skeleton = pose_source_ ? pose_source_->GetSkeleton() : nullptr;
  if (skeleton == nullptr) {
    LogPrintf(ERROR, PHYSICS, "Can't create ragdoll from other than animated MeshObject");
    return false;
  }
  if (skeleton->GetBoneCount() > static_cast<int32_t>(kMaxBones)) {
    LogPrintf(ERROR, PHYSICS, "Can't create ragdoll of a skeleton of %d bones (at most %u)",
              skeleton->GetBoneCount(), kMaxBones);
    return false;
  }
  const GenericArray<BaseContainer*>* children = definition_->GetChildren();
  if (children == nullptr || children->Count() == 0) return false;
  const MeshObject* mesh = pose_source_->GetMeshObject();
  // May be null: a mesh without collision geometry of this type does not stop the build.
  const auto* model =
      mesh != nullptr ? ItemCast<CollisionGeometry>(mesh->GetCollisionGeometry()) : nullptr;
  // The pose matrices are large: the builder lives on the heap.
  auto builder = std::make_unique<RagdollBuilder>(*this, *world, *skeleton, model);
  if (!builder->PreparePoses(pose_source_->GetBonePoses())) return false;
  // Set before the first body is made, so that ReleaseBodies can find this world if the build has
  // to be undone.
  built_in_ = world;
  builder->BuildBone(*definition_, -1);
  // By now some bodies may exist, so this failure has to release them, unlike the earlier returns,
  // which come before anything is built.
  if (builder->TooManyBodies()) {
    LogPrintf(ERROR, PHYSICS, "Can't create ragdoll of more than %zu bodies", kMaxBodies);
    ReleaseBodies();
    return false;
  }
  // The mask is copied out because the builder dies with this call, while Enable still has to hand
  // the mask to the pose source.
  std::copy(builder->GetBoneMask(), builder->GetBoneMask() + kBoneMaskWords, bone_mask_);
  // Comes after the whole bone tree is built, when the bodies it deals with exist.
  builder->BlockCollisions();
  return true;
}

BulletBoneComponent* BulletRagdollComponent::CreateBoneBody(
    PhysicsWorld* world, const Matrix34& body_world, const Matrix34& bone_transform, int32_t bone,
    PhysicsGeomDesc* descs, int32_t count, float mass, const std::string& name) {
  // The new body is owned through bodies_ and deleted in ReleaseBodies; the returned pointer is
  // only borrowed.
  auto* body = new BulletBoneComponent(bone_transform, bone, name);
  body->AttachRigidBody(owner_, 0);
  body->BuildCollisionShape(descs, count, {0.0f, 0.0f, 0.0f});
  // A mass of 0, or a body left without a shape, skips the call and keeps the mass the body
  // already has.
  if (mass != 0.0f && body->GetBody()->getCollisionShape() != nullptr) body->SetMass(mass);
  btTransform place;
  ToBullet(body_world, place);
  body->GetBody()->setWorldTransform(place);
  // The interpolation transform is set along with the world transform; otherwise Bullet could
  // interpolate from the body's earlier place instead of the bone's pose.
  body->GetBody()->setInterpolationWorldTransform(place);
  body->SetSleepingTreshold(linear_sleeping_, angular_sleeping_);
  body->SetDamping(linear_damping_, angular_damping_);
  // Placement, sleeping and damping come first, so the body becomes dynamic with its final pose
  // and settings.
  body->ChangeSimulationState(SimulationState::kDynamic);
  body->GetBody()->activate(true);
  // The index is the list size before the push, so it matches the body's position. It is stored in
  // 8 bits, so the list must not outgrow 256 entries: position 300 would wrap to 44.
  body->SetRagdollIndex(static_cast<uint8_t>(bodies_.size()));
  body->SetRagdoll(this);
  bodies_.push_back(body);
  return body;
}

// Can be called with nothing built, as the destructor does: the loops then have nothing to visit.
void BulletRagdollComponent::ReleaseBodies() {
  PhysicsWorld* world = BuildWorld();
  // Without its owner's world the ragdoll still releases through the world it was built in.
  for (btTypedConstraint* joint : std::exchange(joints_, {})) {
    // Joints go before the bodies, because a Bullet constraint holds references to the bodies it
    // connects.
    PhysicsJoint::Destroy(world, joint);
  }
  // As with the other two lists, std::exchange empties the member before the loop starts, so code
  // reached from the loop finds an empty list rather than handles already released.
  for (IgnoreCollisionHandle block : std::exchange(blocks_, {})) {
    if (world != nullptr) world->RemoveIgnoreCollision(block);
  }
  for (BulletBoneComponent* body : std::exchange(bodies_, {})) {
    // Unlinked first, so a transform reported during removal no longer reaches the ragdoll.
    body->SetRagdoll(nullptr);
    // When the owner has no world, the body is taken out of the build world here, before the
    // delete, so that world is not left with a pointer to a deleted object.
    if (world != nullptr && GetPhysicsWorld(owner_) == nullptr) {
      btCollisionObject* object = body->GetBody();
      if (world->Contains(object)) {
        // One lock covers both removals, so no other holder of the lock sees the object half
        // removed.
        PhysicsWorldLock::Scoped guard(world->GetLock());
        world->RemoveIgnoredObject(object);
        world->RemoveObject(object);
      }
    }
    delete body;
  }
  built_in_ = nullptr;
}

// --- Enabling ---------------------------------------------------------------------------------

bool BulletRagdollComponent::Enable() {
  // Refuses a ragdoll that is already the entity's physics; building again would add a second set
  // of bodies to the lists.
  if (owner_ == nullptr || owner_->GetPhysics() == this) return false;
  if (!CreateRagdoll(GetPhysicsWorld(owner_))) return false;
  // A ragdoll without bodies would answer for the entity with nothing to answer from.
  if (bodies_.empty()) {
    ReleaseBodies();
    return false;
  }
  // The pose source needs no null check here: CreateRagdoll fails without one.
  pose_source_->SetExternalBones(bone_mask_);
  // Gravity and the activity mode may have been set before any body existed; calling the setters
  // with the stored values applies them to the new bodies.
  EnableGravity(gravity_);
  SetActive(active_mode_);
  // The entity in the root body's frame: where the root body goes, the entity follows.
  Matrix34 root;
  bodies_[0]->GetWorldTransform(root);
  // The middle argument receives the result, inverse(root) * entity. Without rotation, a root body
  // at x = 10 and an entity at x = 8 give an offset of -2, which ApplyBodyTransform later applies
  // to the moving root.
  MultiplyTransforms(root, root_offset_, owner_->GetWorldTransform().matrix);
  // The ragdoll leaves the component list before it becomes the physics, so the entity does not
  // hold it in both roles.
  if (owner_->FindComponent(kClassHash) == this) owner_->RemoveComponent(this);
  owner_->SetPhysics(this);
  owner_->SetFlags(Entity::ACTIVE, false);
  return true;
}

bool BulletRagdollComponent::Disable(bool restore) {
  if (owner_ == nullptr || owner_->GetPhysics() != this) return false;
  // The bodies go first, so no further body transform can write an override after the external
  // bones are cleared.
  ReleaseBodies();
  if (pose_source_) pose_source_->ClearExternalBones();
  owner_->TakePhysics();
  // Back in the component list, the ragdoll stays with the entity and can be enabled again.
  owner_->AddComponent(this);
  if (restore) {
    owner_->MarkTransformDirty(0, true);
    if (pose_source_) pose_source_->MarkPoseDirty();
  }
  return true;
}

bool BulletRagdollComponent::ApplyBodyTransform(uint32_t index, const Matrix34& transform) {
  if (index >= bodies_.size() || owner_ == nullptr) return false;
  // Only the root moves the entity. The other bodies are measured against wherever the entity
  // stands at the time of their call.
  if (index == 0) {
    Matrix34 entity;
    Matrix34::Multiply(entity, transform, root_offset_);
    owner_->SetWorldTransformScaled(entity, 1.0f);
    // What the move runs may have released the bodies.
    if (index >= bodies_.size()) return false;
  }
  const BulletBoneComponent* body = bodies_[index];
  // The body in the entity's frame, then the bone in the body's: the bone in model space.
  Matrix34 in_entity;
  // Again the result is the middle argument. With the entity at x = 5, the body at x = 7 and the
  // bone 1 further along in the body's frame, in_entity is 2 and the bone ends at 3 in model
  // space.
  MultiplyTransforms(owner_->GetWorldTransform().matrix, in_entity, transform);
  Matrix34 bone;
  Matrix34::Multiply(bone, in_entity, body->GetBoneTransform());
  // Checked only now, so that the root still moves the entity when there is no pose source.
  if (!pose_source_) return false;
  return pose_source_->UpdateBoneOverride(owner_, static_cast<uint32_t>(body->GetBoneIndex()),
                                          bone);
}

// --- The body operations, over every bone body --------------------------------------------

uint32_t BulletRagdollComponent::GetMemorySize() const {
  // Counts one pointer per list entry; the bodies and joints themselves are not included.
  return static_cast<uint32_t>(sizeof(*this) +
                               sizeof(void*) * (bodies_.size() + joints_.size() + blocks_.size()));
}

void BulletRagdollComponent::ApplyImpulse(const Vector3& impulse, bool activate) {
  // The impulse is not divided: a ragdoll of 12 bodies passes the full vector 12 times.
  for (BulletBoneComponent* body : bodies_) body->ApplyImpulse(impulse, true);
}

void BulletRagdollComponent::SetMass(float mass) {
  // Zero is accepted. The value is only stored, so existing bodies keep their mass.
  if (!IsFinite(mass) || mass < 0.0f) return;
  mass_ = mass;
}

bool BulletRagdollComponent::IsActive() const {
  // One awake body is enough; without bodies the answer is false.
  return std::any_of(bodies_.begin(), bodies_.end(), [](auto* body) { return body->IsActive(); });
}

SimulationState BulletRagdollComponent::GetSimulationState() const {
  // The root body speaks for the whole ragdoll.
  return bodies_.empty() ? SimulationState::kNone : bodies_[0]->GetSimulationState();
}

void BulletRagdollComponent::ChangeSimulationState(SimulationState state) {
  for (BulletBoneComponent* body : bodies_) body->ChangeSimulationState(state);
}

bool BulletRagdollComponent::EnableGravity(bool on) {
  // The caller gets the earlier setting back, so it can restore it later.
  const bool previous = gravity_;
  gravity_ = on;
  for (BulletBoneComponent* body : bodies_) body->EnableGravity(on);
  return previous;
}

bool BulletRagdollComponent::SetActive(int32_t mode) {
  active_mode_ = mode;
  bool was_awake = false;
  for (BulletBoneComponent* body : bodies_) {
    btCollisionObject* object = body->GetBody();
    const int state = object->getActivationState();
    // Read before the state is changed below: the result tells whether at least one body was awake
    // before this call. A body in DISABLE_DEACTIVATION counts as awake.
    was_awake |= state != ISLAND_SLEEPING && state != DISABLE_SIMULATION;
    if (mode == 2) {
      object->setActivationState(DISABLE_DEACTIVATION);
    } else if (mode != 0) {
      object->activate(true);
    } else {
      object->setActivationState(ISLAND_SLEEPING);
    }
  }
  return was_awake;
}

void BulletRagdollComponent::GetWorldBounds(Aabb& out) const {
  out = Aabb{};
  for (size_t i = 0; i < bodies_.size(); ++i) {
    Aabb box;
    bodies_[i]->GetWorldBounds(box);
    if (i == 0) {
      // The first box replaces the default one instead of being merged with it, so the default
      // cannot stretch the result. Boxes spanning 1 to 3 and 2 to 6 on an axis give 1 to 6; no
      // bodies leave the default.
      out = box;
      continue;
    }
    out.min = {std::min(out.min.x, box.min.x), std::min(out.min.y, box.min.y),
               std::min(out.min.z, box.min.z)};
    out.max = {std::max(out.max.x, box.max.x), std::max(out.max.y, box.max.y),
               std::max(out.max.z, box.max.z)};
  }
}

void BulletRagdollComponent::SetTransform(const EntityTransform& world) {
  if (bodies_.empty()) return;
  // Handing the entity's transform to every body would stack them all on the entity's origin:
  // each moves as the root body must for the entity to stand where it is asked to.
  Matrix34 root;
  // Taken before the loop, which moves body 0 first; the delta has to come from the old root pose.
  bodies_[0]->GetWorldTransform(root);
  Matrix34 to_root;
  Matrix34::Invert(root_offset_, to_root);
  Matrix34 new_root;
  // Since entity = root * root_offset_, the root must go to world * inverse(root_offset_). With an
  // offset of -2, an entity wanted at x = 20 puts the root at 22.
  Matrix34::Multiply(new_root, world.matrix, to_root);
  Matrix34 from_root;
  Matrix34::Invert(root, from_root);
  Matrix34 delta;
  // The world-space move shared by the bodies. A root going from x = 10 to 22 gives +12, so a body
  // at 11 lands on 23 and the ragdoll keeps its pose.
  Matrix34::Multiply(delta, new_root, from_root);
  PhysicsWorld* physics = BuildWorld();
  for (BulletBoneComponent* body : bodies_) {
    Matrix34 current;
    body->GetWorldTransform(current);
    Matrix34 moved;
    Matrix34::Multiply(moved, delta, current);
    btTransform place;
    ToBullet(moved, place);
    // Unlike a bare setWorldTransform, this also updates the interpolation transform and the
    // world-space inertia tensor. Velocities are left alone.
    body->GetRigidBody()->setCenterOfMassTransform(place);
    btCollisionObject* object = body->GetBody();
    // Refreshes the bounds at once, so queries before the next step find the body at its new
    // place; a body outside the world has no entry to update.
    if (physics != nullptr && physics->Contains(object)) physics->UpdateObjectAabb(object);
  }
}

Matrix34& BulletRagdollComponent::GetWorldTransform(Matrix34& out) const {
  // Answers with the entity's transform, not a body's, and with identity when there is no owner.
  out = owner_ != nullptr ? owner_->GetWorldTransform().matrix : Identity();
  return out;
}

Matrix34& BulletRagdollComponent::GetDirectWorldTransform(Matrix34& out) const {
  return GetWorldTransform(out);
}

void BulletRagdollComponent::RefreshBroadphase() {
  PhysicsWorld* world = BuildWorld();
  if (world == nullptr) return;
  for (BulletBoneComponent* body : bodies_) world->RefreshBroadphaseEntry(body->GetBody());
}

Matrix34& BulletRagdollComponent::GetGeomWorldTransform(Matrix34& out, int32_t index) const {
  // The index plays no part: whichever geometry is asked for, the entity's transform is returned.
  return GetWorldTransform(out);
}

Matrix34& BulletRagdollComponent::GetGeomTransform(Matrix34& out, int32_t index) const {
  out = Identity();
  return out;
}

Matrix34& BulletRagdollComponent::GetGeomDirectTransform(Matrix34& out, int32_t index) const {
  out = Identity();
  return out;
}

Vector3 BulletRagdollComponent::GetGeomWorldPosition(int32_t index) const {
  Matrix34 world;
  return GetWorldTransform(world).position;
}

// --- Traces -----------------------------------------------------------------------------------

bool BulletRagdollComponent::TraceAgainst(Entity* entity, BaseTrace& trace, TraceResult& hit,
                                          uint32_t extra) {
  PhysicsWorld* world = BuildWorld();
  // Layers are tested once, with the ragdoll's own mask, before a single body is looked at.
  if (world == nullptr ||
      !LayersInteract(world->GetLayerMatrix(), layer_mask_, trace.layer_mask, trace.include_mask)) {
    return false;
  }
  // A ray has no orientation, so only the origins of the two transforms carry information.
  btTransform from = btTransform::getIdentity();
  from.setOrigin(ToBullet(trace.start));
  btTransform to = btTransform::getIdentity();
  to.setOrigin(ToBullet(trace.end));
  bool any = false;
  for (BulletBoneComponent* body : bodies_) {
    btCollisionObject* object = body->GetBody();
    if (object->getCollisionShape() == nullptr) continue;
    // A new callback per body starts again at fraction 1, so a hit on one body does not shorten
    // the ray for the next.
    btCollisionWorld::ClosestRayResultCallback result(from.getOrigin(), to.getOrigin());
    btCollisionWorld::rayTestSingle(from, to, object, object->getCollisionShape(),
                                    object->getWorldTransform(), result);
    if (!result.hasHit()) continue;
    // Each hit overwrites the contact: it describes the last body in list order that is hit.
    const float fraction = result.m_closestHitFraction;
    // The fraction runs along the segment: from x = 0 to x = 10, a fraction of 0.25 puts the point
    // at 2.5, and a normal of -1 on x then gives a plane distance of -2.5.
    const Vector3 point = trace.start + (trace.end - trace.start) * fraction;
    hit.fraction = fraction;
    hit.normal = FromBullet(result.m_hitNormalWorld);
    hit.plane_distance = Dot(hit.normal, point);
    hit.position = point;
    hit.entity = entity;
    const PhysicsMaterialRecord* material = ShapeMaterial(object->getCollisionShape());
    // Without a surface in the material, hit.surface keeps the value it had.
    if (material != nullptr && material->surface != nullptr) hit.surface = material->surface;
    hit.geometry_index = 0;
    hit.bone = body->GetBoneIndex();
    any = true;
  }
  return any;
}

}  // namespace tsr
