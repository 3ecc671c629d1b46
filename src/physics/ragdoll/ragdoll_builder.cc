/*
 * Turns a tree of bone definitions into physics: a definition that names a skeleton bone becomes
 * an entry, and its usable geometries become one body placed at the current pose and jointed to
 * the body of its parent entry. PreparePoses has to succeed before BuildBone runs, since bodies
 * and joints are placed from the matrices it fills. BlockCollisions comes last, because it looks
 * up names among the finished entries. The joints and ignore handles are stored in the ragdoll,
 * whose ReleaseBodies destroys them; the entries, name pairs and bone mask belong to this one
 * build.
 */
#include "physics/ragdoll/ragdoll_builder.h"

#include <btBulletDynamicsCommon.h>
#include <strings.h>

#include <algorithm>
#include <numbers>

#include "entity_runtime/entities/entity.h"
#include "physics/geometry/collision_geometry.h"
#include "physics/geometry/geometry_definition.h"
#include "physics/geometry/physics_geom_desc.h"
#include "physics/geometry/physics_geometry_classes.h"
#include "physics/joints/physics_joint.h"
#include "physics/ragdoll/bullet_bone_component.h"
#include "physics/ragdoll/bullet_ragdoll_component.h"
#include "physics/ragdoll/ragdoll_definition_classes.h"
#include "physics/settings/physics_settings.h"
#include "reflection/containers/base_container.h"
#include "system/log/log.h"
#include "system/math/transform_math.h"

namespace tsr {
namespace {

constexpr float kDegreesToRadians = std::numbers::pi_v<float> / 180.0f;
// Geometries one bone definition may list; the rest are left out.
constexpr uint32_t kMaxBoneGeometries = 32;
// Angular axes of a 6-DOF joint.
constexpr int32_t kFirstAngularAxis = 3;

using Bone = RagdollBoneClass;

// A null vector reads as zero, so a definition without offset and orientation leaves its body
// exactly on the bone.
Vector3 VectorOf(const BaseContainer& c, uint32_t index) {
  const Vector3* value = c.GetVector3(index);
  return value != nullptr ? *value : Vector3{0.0f, 0.0f, 0.0f};
}

// Degrees about x, y and z in the order given, with a position.
Matrix34 Rotation(float first, float second, float third, const Vector3& position) {
  Matrix34 out;
  out.axes.FromAngles(first * kDegreesToRadians, second * kDegreesToRadians,
                      third * kDegreesToRadians);
  out.position = position;
  return out;
}

std::string ObjectName(const BaseContainer& c) {
  const char* path = ResourceName::GetPath(c.GetName()).c_str();
  return path != nullptr ? path : "";
}

// Derived classes pass too: a RagdollDef root counts as a bone, and a model geometry passes the
// plain geometry test in MakeBody. A container without a class passes no test.
template <class Kind>
bool Is(const BaseContainer& c) {
  return c.GetClass() != nullptr && c.GetClass()->IsA(Kind::kClassHash);
}

Matrix34 Multiplied(const Matrix34& parent, const Matrix34& local) {
  Matrix34 out;
  Matrix34::Multiply(out, parent, local);
  return out;
}

// Expresses `other` relative to `frame`, the opposite direction to Multiplied.
Matrix34 InFrame(const Matrix34& frame, const Matrix34& other) {
  Matrix34 out;
  MultiplyTransforms(frame, out, other);
  return out;
}

}  // namespace

// The ragdoll's world transform is read once, so the bodies and joints of one build share the same
// root placement. The references are kept, so their objects must outlive the builder.
RagdollBuilder::RagdollBuilder(BulletRagdollComponent& ragdoll, PhysicsWorld& world,
                               const Skeleton& skeleton, const CollisionGeometry* model)
    : ragdoll_(ragdoll), world_(world), skeleton_(skeleton), model_(model) {
  ragdoll_.GetWorldTransform(world_transform_);
}

// Both poses go through the same bone computation, which leaves current_ and bind_ in one model
// space where they can be combined. The count is checked first because the arrays hold kMaxBones
// matrices.
bool RagdollBuilder::PreparePoses(const BonePose* current) {
  const int32_t count = skeleton_.GetBoneCount();
  if (count < 0 || count > static_cast<int32_t>(kMaxBones) || current == nullptr) return false;
  skeleton_.ComputeBoneTransforms(nullptr, current, current_.data());
  std::array<BonePose, kMaxBones> bind;
  skeleton_.CopyBindPose(bind.data());
  skeleton_.ComputeBoneTransforms(nullptr, bind.data(), bind_.data());
  return true;
}

// A definition that matches no bone adds no entry, but its children are still visited.
void RagdollBuilder::BuildBone(const BaseContainer& d, int32_t parent, int32_t depth) {
  if (depth > kMaxDepth) return;
  if (Is<Bone>(d)) {
    const std::string name = ObjectName(d);
    const int32_t bone = skeleton_.FindBoneName(name.c_str());
    if (bone >= 0) {
      // Bone 70, for example, sets bit 6 of word 1.
      bone_mask_[bone >> 6] |= uint64_t{1} << (bone & 63);
      // The entry is added before its body exists, so that BlockCollisions can tell a known bone
      // without a body from an unknown name.
      entries_.push_back(Entry{name, nullptr, parent, bone});
      MakeBody(d, static_cast<int32_t>(entries_.size()) - 1);
    }
  }
  const GenericArray<BaseContainer*>* children = d.GetChildren();
  if (children == nullptr) return;
  for (uint32_t i = 0; i < children->Count() && !too_many_bodies_; ++i) {
    if ((*children)[i] != nullptr) {
      // The last entry is read anew for each child. If root entry 0 has children A and B without
      // children of their own, A gets parent 0 and becomes entry 1, and B then gets parent 1. With
      // no entry yet the parent is -1, which means no joint.
      BuildBone(*(*children)[i], static_cast<int32_t>(entries_.size()) - 1, depth + 1);
    }
  }
}

// Collects the shape descriptors first and creates the body afterwards, so a bone without usable
// geometry keeps a null body, records no blocks and gets no joint. The entry reference stays valid
// because nothing is added to entries_ here.
void RagdollBuilder::MakeBody(const BaseContainer& d, int32_t at) {
  Entry& entry = entries_[static_cast<size_t>(at)];
  const int32_t g = entry.bone;
  const Vector3 orientation = VectorOf(d, Bone::orientation_index);
  const Matrix34 adjust =
      Rotation(orientation.x, orientation.y, orientation.z, VectorOf(d, Bone::offset_index));
  // The adjustment is multiplied on the right, so offset and orientation apply in the bone's own
  // axes and follow the pose.
  const Matrix34 body_in_model = Multiplied(current_[g], adjust);
  // The way back from the body to the bone, needed because the simulation moves the body while the
  // skeleton needs the bone.
  const Matrix34 bone_in_body = InFrame(body_in_model, current_[g]);
  const Matrix34 body_world = Multiplied(world_transform_, body_in_model);

  const PhysicsSettings* settings = GetPhysicsSettings();
  const auto* geometries = d.GetArray<VariableType::kObjectArray>(Bone::geometries_index);
  if (settings == nullptr || geometries == nullptr) return;
  std::vector<PhysicsGeomDesc> descs;
  const uint32_t count = std::min(geometries->Count(), kMaxBoneGeometries);
  for (uint32_t i = 0; i < count; ++i) {
    const auto* e = ItemCast<BaseContainer>((*geometries)[i].Get());
    if (e == nullptr || !Is<PhysicsGeometryClass>(*e)) continue;
    PhysicsGeomDesc desc;
    bool surface_missing = false;
    if (Is<PhysicsModelGeometryClass>(*e)) {
      const char* collider = e->GetString(PhysicsModelGeometryClass::collider_index);
      const int32_t found = model_ != nullptr ? model_->FindEntry(collider) : -1;
      // The collider is looked up before a descriptor is made, so skipping it leaves no shape to
      // release. Without a model the geometry is skipped silently.
      if (found < 0) {
        if (model_ != nullptr) {
          LogPrintf(ERROR, PHYSICS, "Cannot find geometry '%s'", collider ? collider : "");
        }
        continue;
      }
      if (!DescriptorFromDefinition(*e, *settings, model_, ragdoll_.GetInteractionLayer(-1), desc,
                                    &surface_missing)) {
        continue;
      }
      const CollisionGeometryEntry& collider_entry = model_->GetEntry(static_cast<uint32_t>(found));
      // The collider sits in the model at the bind pose; the body is placed by the bone.
      desc.transform = InFrame(Multiplied(bind_[g], adjust), collider_entry.transform);
      // A surface named by the definition wins; the collider's own surface replaces only the
      // default one.
      if (desc.surface == PhysicsSettings::GetDefaultSurfaceProperties() &&
          collider_entry.surface) {
        desc.surface = collider_entry.surface;
      }
    } else if (!DescriptorFromDefinition(*e, *settings, model_, ragdoll_.GetInteractionLayer(-1),
                                         desc, &surface_missing)) {
      continue;
    }
    if (surface_missing) {
      const ResourceName* name = e->GetResourceName(PhysicsGeometryClass::surface_properties_index);
      LogPrintf(WARNING, PHYSICS, "Cannot find surface property '%s'. Using default one",
                name != nullptr ? ResourceName::GetPath(*name).c_str() : "");
    }
    descs.push_back(std::move(desc));
  }
  if (descs.empty()) return;
  // With 256 bodies present their indices run from 0 to 255, so one more is refused. The flag also
  // ends the child loops all the way up the walk.
  if (ragdoll_.GetBodyCount() >= BulletRagdollComponent::kMaxBodies) {
    too_many_bodies_ = true;
    // No body will take these shapes, so they are released here.
    for (PhysicsGeomDesc& desc : descs) ReleaseDefinitionShape(desc.shape);
    return;
  }
  // The definition's mass is a fraction of the ragdoll's: 0.1 of a ragdoll of mass 80 gives a body
  // of 8.
  BulletBoneComponent* body = ragdoll_.CreateBoneBody(
      &world_, body_world, bone_in_body, g, descs.data(), static_cast<int32_t>(descs.size()),
      d.GetFloat(Bone::mass_index) * ragdoll_.GetMass(), entry.name);
  entry.body = body;
  // Contacts are still detected with this flag, but they no longer push the body.
  if (!d.GetBool(Bone::contact_response_index)) {
    body->GetBody()->setCollisionFlags(body->GetBody()->getCollisionFlags() |
                                       btCollisionObject::CF_NO_CONTACT_RESPONSE);
  }
  if (const auto* blocks = d.GetArray<VariableType::kStringArray>(Bone::blocks_index)) {
    for (uint32_t i = 0; i < blocks->Count(); ++i) {
      const char* other = (*blocks)[i].c_str();
      std::string a = other != nullptr ? other : "";
      std::string b = entry.name;
      // Sorting the two names makes "Hand blocks Arm" and "Arm blocks Hand" the same pair, which
      // the set keeps once.
      if (b < a) std::swap(a, b);
      blocks_.emplace(std::move(a), std::move(b));
    }
  }
  if (entry.parent != -1 && entries_[static_cast<size_t>(entry.parent)].body != nullptr) {
    MakeJoint(d, at);
  }
}

// Both bodies must exist already, since the joint frames are measured from their world transforms.
void RagdollBuilder::MakeJoint(const BaseContainer& d, int32_t at) {
  const Entry& entry = entries_[static_cast<size_t>(at)];
  const Entry& parent = entries_[static_cast<size_t>(entry.parent)];
  const int32_t g = entry.bone;
  const Vector3 angles = VectorOf(d, Bone::joint_angles_index);
  const Matrix34 joint_angles = Rotation(angles.y, angles.x, angles.z, {0.0f, 0.0f, 0.0f});
  const Vector3 lo = VectorOf(d, Bone::joint_min_limits_index) * kDegreesToRadians;
  const Vector3 hi = VectorOf(d, Bone::joint_max_limits_index) * kDegreesToRadians;
  // The joint frame is given in the bind pose, carried to the current pose and to the world.
  const Matrix34 joint =
      Multiplied(world_transform_, Multiplied(current_[g], InFrame(bind_[g], joint_angles)));
  Matrix34 body_world;
  Matrix34 parent_world;
  entry.body->GetWorldTransform(body_world);
  parent.body->GetWorldTransform(parent_world);
  // One world-space joint frame is expressed in each body, so the two frames coincide at the build
  // pose and the joint starts without a positional error to correct.
  const Matrix34 frame_a = InFrame(body_world, joint);
  const Matrix34 frame_b = InFrame(parent_world, joint);
  const float damper = d.GetFloat(Bone::joint_damper_index);
  const float stiffness = d.GetFloat(Bone::joint_stiffness_index);
  const bool springs = damper != 0.0f || stiffness != 0.0f;
  btTypedConstraint* constraint =
      springs
          ? PhysicsJoint::Create6DOFSpring(&world_, entry.body, parent.body, frame_a, frame_b, true)
          : PhysicsJoint::Create6DOF(&world_, entry.body, parent.body, frame_a, frame_b, true);
  if (constraint == nullptr) return;
  // Zero linear limits hold the two bodies together at the joint and leave them only rotation.
  Physics6DOFJoint::SetLinearLowerLimit(constraint, {0.0f, 0.0f, 0.0f});
  Physics6DOFJoint::SetLinearUpperLimit(constraint, {0.0f, 0.0f, 0.0f});
  Physics6DOFJoint::SetAngularLowerLimit(constraint, lo);
  Physics6DOFJoint::SetAngularUpperLimit(constraint, hi);
  if (springs) {
    const float low[] = {lo.x, lo.y, lo.z};
    const float high[] = {hi.x, hi.y, hi.z};
    for (int32_t i = 0; i < 3; ++i) {
      // Equal limits lock the axis, leaving a spring no range to work in. Limits of -45 and 45
      // about y with zeros elsewhere give a spring on axis 4 alone.
      if (low[i] == high[i]) continue;
      const int32_t axis = kFirstAngularAxis + i;
      Physics6DOFSpringJoint::EnableSpring(constraint, axis, true);
      Physics6DOFSpringJoint::SetSpringDamping(constraint, axis, damper);
      Physics6DOFSpringJoint::SetSpringStiffness(constraint, axis, stiffness);
    }
  }
  ragdoll_.joints_.push_back(constraint);
}

// Letter case is ignored and the first match wins. The pointer refers into entries_ and is good
// until another entry is added.
const RagdollBuilder::Entry* RagdollBuilder::FindEntry(const std::string& name) const {
  for (const Entry& entry : entries_) {
    if (strcasecmp(entry.name.c_str(), name.c_str()) == 0) return &entry;
  }
  return nullptr;
}

// Runs after the whole walk because a bone may block one that is defined later in the tree.
void RagdollBuilder::BlockCollisions() {
  for (const auto& [first, second] : blocks_) {
    const Entry* a = FindEntry(first);
    if (a == nullptr) {
      LogPrintf(ERROR, PHYSICS, "Cannot find bone '%s'", first.c_str());
      continue;
    }
    const Entry* b = FindEntry(second);
    if (b == nullptr) {
      LogPrintf(ERROR, PHYSICS, "Cannot find bone '%s'", second.c_str());
      continue;
    }
    // A bone without a body has nothing to block.
    if (a->body == nullptr || b->body == nullptr) continue;
    const IgnoreCollisionHandle handle =
        world_.IgnoreCollision(a->body->GetBody(), b->body->GetBody());
    // Names that differ in letter case only are one block.
    std::vector<IgnoreCollisionHandle>& held = ragdoll_.blocks_;
    if (handle != kNoIgnoreCollision && std::find(held.begin(), held.end(), handle) == held.end()) {
      held.push_back(handle);
    }
  }
}

}  // namespace tsr
