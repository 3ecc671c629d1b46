// The geometry operations of BulletComponent: building the body's shape from descriptors or its
// model's collision geometry, questions about single geometries, and per-geometry layers.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "entity_runtime/entities/entity.h"
#include "physics/bodies/bullet_component.h"
#include "physics/bodies/bullet_dynamic_component.h"
#include "physics/bodies/merged_physics.h"
#include "physics/geometry/collision_geometry.h"
#include "physics/geometry/physics_geom_desc.h"
#include "physics/query/bullet_convert.h"
#include "physics/query/compound_shape.h"
#include "physics/query/finite_values.h"
#include "physics/query/scaled_shape.h"
#include "physics/query/shape_tag.h"
#include "physics/query/single_object_query.h"
#include "physics/settings/physics_settings.h"
#include "physics/world/physics_world.h"
#include "visual/objects/mesh/mesh_object.h"

namespace tsr {
namespace {

// Above these counts of unindexed descriptors a compound keeps a tree of its children.
constexpr int32_t kTreeAboveStatic = 250;
// The limits are strict: a dynamic body gets a tree from 601 descriptors on, a static or kinematic
// one from 251.
constexpr int32_t kTreeAboveDynamic = 600;

// Bytes of compound shapes built, for the memory statistics.
std::atomic<uint64_t> g_shape_memory{0};

// The fallback for descriptors whose surface gives no material. The process-wide default serves
// while there are no physics settings.
PhysicsMaterial* DefaultMaterial() {
  const PhysicsSettings* settings = GetPhysicsSettings();
  return settings != nullptr ? settings->GetDefaultPhysicsMaterial()
                             : GetProcessDefaultPhysicsMaterial();
}

PhysicsMaterial* MaterialOf(const PhysicsGeomDesc& desc) {
  PhysicsMaterial* material = desc.surface ? desc.surface->GetPhysicsMaterial() : nullptr;
  return material != nullptr ? material : DefaultMaterial();
}

// A null material leaves the present tag alone, so passing null does not clear a shape's material.
void TagMaterial(btCollisionShape* shape, PhysicsMaterial* material) {
  if (material != nullptr) TagOf(shape).material = material->GetRecord();
}

// Maps Bullet's shape types to the engine's kind numbers; a type not listed keeps the kind passed
// in.
int32_t KindOfShape(int type, int32_t kind) {
  switch (type) {
    case SPHERE_SHAPE_PROXYTYPE:
      return 1;
    case BOX_SHAPE_PROXYTYPE:
      return 2;
    case CAPSULE_SHAPE_PROXYTYPE:
      return 3;
    case CYLINDER_SHAPE_PROXYTYPE:
      return 4;
    case CONVEX_HULL_SHAPE_PROXYTYPE:
    case CONVEX_SHAPE_PROXYTYPE:
      return 5;
    case TRIANGLE_SHAPE_PROXYTYPE:
    case TRIANGLE_MESH_SHAPE_PROXYTYPE:
    case MULTIMATERIAL_TRIANGLE_MESH_PROXYTYPE:
      return 6;
    default:
      return kind;
  }
}

Matrix34 Identity() {
  Matrix34 identity;
  identity.SetIdentity();
  return identity;
}

bool IsMergedBody(const PhysicsBodyRecord& record) {
  return (record.flags & PhysicsBodyRecord::kMerged) != 0;
}

// The child entities whose bodies are merged into `compound`.
std::vector<Entity*> MergedChildrenOf(const Entity* owner, const btCollisionShape* compound) {
  // Collected into a list of its own, so the caller can still walk it after the compound has been
  // deleted.
  std::vector<Entity*> children;
  if (owner == nullptr || !HasMergedBodies(compound)) return children;
  // Only direct children are visited, not deeper descendants.
  for (Entity* child = owner->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    const auto* body = ItemCast<BulletComponent>(child->GetPhysics());
    int first = 0;
    int count = 0;
    if (body != nullptr && FindMergedBody(compound, body->GetBody(), first, count)) {
      children.push_back(child);
    }
  }
  return children;
}

CollisionGeometry* ModelGeometryOf(const Entity* owner) {
  const MeshObject* mesh = owner != nullptr ? ItemCast<MeshObject>(owner->GetVObject()) : nullptr;
  return mesh != nullptr ? ItemCast<CollisionGeometry>(mesh->GetCollisionGeometry()) : nullptr;
}

}  // namespace

// Null has two meanings: no shape, or a single shape that is not a compound. Callers that accept a
// single shape test for it separately and address it as index 0.
btCollisionShape* BulletComponent::GetCompound() const {
  btCollisionShape* shape = body_ != nullptr ? body_->getCollisionShape() : nullptr;
  return IsCompoundShape(shape) ? shape : nullptr;
}

// Tested against the full child count, children of merged bodies included, so a valid index here
// is not necessarily one of the body's own geometries.
bool BulletComponent::IsChildIndex(int32_t index) const {
  return index >= 0 && index < GetCompoundChildCount(GetCompound());
}

// Leaves the body without a shape, deleting only what it owns. This must run while
// collision_geometry_ still names the geometry the shape came from, because that is how shared
// shapes are recognized.
void BulletComponent::ReleaseShape() {
  // The scaled copy may hold the children deleted below.
  DropSolverShape();
  btCollisionShape* shape = body_->getCollisionShape();
  if (shape == nullptr) return;
  const PhysicsSettings* settings = GetPhysicsSettings();
  const CollisionGeometry* geometry = collision_geometry_.Get();
  // The geometry's own shapes come first in a private compound and belong to the geometry. With 4
  // entries, 6 own children and 8 in total, only children 4 and 5 are candidates for deletion: 0
  // to 3 are the geometry's, 6 and 7 belong to merged bodies.
  const int first_own = geometry != nullptr ? static_cast<int>(geometry->GetGeometryCount()) : 0;
  if (IsCompoundShape(shape)) {
    const bool shared = geometry != nullptr && geometry->GetPrebuiltShape() == shape;
    if (!shared) {
      // Children of merged bodies are theirs.
      const int own_end = GetOwnChildCount(shape);
      for (int i = first_own; i < own_end; ++i) {
        btCollisionShape* child = GetCompoundChild(shape, i);
        // A named shape is owned elsewhere and is only detached.
        if (ShapeName(child) != nullptr) continue;
        if (settings != nullptr) const_cast<PhysicsSettings*>(settings)->UnregisterShape(child);
        DeleteShape(child);
      }
      // The private compound itself goes even when all of its children stay alive.
      DeleteShape(shape);
    }
  } else if (!((geometry != nullptr && geometry->GetGeometryCount() > 0) ||
               ShapeName(shape) != nullptr)) {
    // A lone shape is deleted only when it has no name and there is no geometry with entries that
    // could own it.
    if (settings != nullptr) const_cast<PhysicsSettings*>(settings)->UnregisterShape(shape);
    DeleteShape(shape);
  }
  body_->setCollisionShape(nullptr);
}

bool BulletComponent::BuildCollisionShape(PhysicsGeomDesc* descs, int32_t count,
                                          const Vector3& offset) {
  const bool result = BuildShapeFromDescs(descs, count, offset);
  // Done whatever the result: a build that returns false may still have added the children that
  // did have shapes.
  SyncSolverShape(true);
  return result;
}

// Adds the descriptors to whatever shape the body has and writes each one's child_index back. A
// descriptor without a shape is skipped and makes the result false, but the rest are still added.
bool BulletComponent::BuildShapeFromDescs(PhysicsGeomDesc* descs, int32_t count,
                                          const Vector3& offset) {
  if (count <= 0) return false;
  // A shape shared with the model's geometry becomes a private copy before it changes.
  CollisionGeometry* geometry = collision_geometry_.Get();
  if (geometry != nullptr && body_->getCollisionShape() == geometry->GetPrebuiltShape() &&
      geometry->GetPrebuiltShape() != nullptr) {
    // The shape is cleared before the call to itself; otherwise that call would find the prebuilt
    // shape again and never end. collision_geometry_ stays set, and the model's shapes go in ahead
    // of the new ones, the order ReleaseShape relies on.
    body_->setCollisionShape(nullptr);
    std::vector<PhysicsGeomDesc> copies;
    geometry->FillDescriptors(copies, 0xFFFFFFFFu, 0);
    BuildShapeFromDescs(copies.data(), static_cast<int32_t>(copies.size()), offset);
  }
  bool result = true;
  btCollisionShape* shape = body_->getCollisionShape();
  // Layers add up over successive builds, but a body without a shape starts from none, so a mask
  // left from an earlier shape is not carried over.
  uint32_t layers = shape != nullptr ? record_.layer_mask : 0;
  const int32_t tree_limit = IsDynamic() ? kTreeAboveDynamic : kTreeAboveStatic;
  const bool tree = count > tree_limit &&
                    std::all_of(descs, descs + count, [](const auto& d) { return d.index == -1; });
  PhysicsMaterial* fallback = DefaultMaterial();
  // A lone shape cannot take siblings, so it becomes the first child of a new compound, at the
  // identity and with the layers it had.
  if (shape != nullptr && !IsCompoundShape(shape)) {
    btCollisionShape* wrap = NewCompoundShape(tree, 0);
    TagMaterial(wrap, fallback);
    AddCompoundChild(wrap, Identity(), shape, layers);
    body_->setCollisionShape(wrap);
    shape = wrap;
  }
  // The shape is used directly only for one unindexed descriptor with an identity transform, no
  // offset and no shape already on the body. One descriptor moved by (0, 1, 0) already needs a
  // compound, since a plain shape cannot hold a local transform.
  const bool compound_path = count > 1 || offset.x != 0.0f || offset.y != 0.0f ||
                             offset.z != 0.0f || !descs[0].transform.IsIdentity() ||
                             descs[0].index != -1 || shape != nullptr;
  if (!compound_path) {
    if (descs[0].shape == nullptr) return false;
    TagMaterial(descs[0].shape, MaterialOf(descs[0]));
    body_->setCollisionShape(descs[0].shape);
    // There is no compound, hence no child index to report.
    descs[0].child_index = -1;
    record_.layer_mask = layers | descs[0].layer_mask;
    return true;
  }
  if (shape == nullptr) {
    shape = NewCompoundShape(tree, count);
    TagMaterial(shape, fallback);
  }
  float margin = 0.0f;
  for (int32_t i = 0; i < count; ++i) {
    PhysicsGeomDesc& desc = descs[i];
    if (desc.shape == nullptr) {
      result = false;
      continue;
    }
    TagMaterial(desc.shape, MaterialOf(desc));
    Matrix34 local = desc.transform;
    // Children are stored relative to the offset point: with offset (0, 1, 0), a descriptor at (0,
    // 3, 0) ends up at (0, 2, 0).
    local.position = local.position - offset;
    layers |= desc.layer_mask;
    desc.child_index = AddCompoundChild(shape, local, desc.shape, desc.layer_mask);
    // The compound takes the largest margin among the descriptors added: 0.01 and 0.04 give 0.04.
    margin = std::max(margin, desc.shape->getMargin());
  }
  shape->setMargin(margin);
  g_shape_memory += 224u + 96u * static_cast<uint32_t>(count);
  body_->setCollisionShape(shape);
  record_.layer_mask = layers;
  return result;
}

// Geometries are found by shape pointer; the child_index in a descriptor is not consulted. A body
// with a lone shape is left as it is.
void BulletComponent::RemoveGeoms(const PhysicsGeomDesc* descs, int32_t count) {
  btCollisionShape* compound = GetCompound();
  if (compound == nullptr) return;
  for (int32_t i = 0; i < count; ++i) RemoveCompoundChild(compound, descs[i].shape);
  // One sync after the loop covers all removals.
  SyncSolverShape(true);
}

// A lone shape counts as one geometry. For a compound this is the own count, whereas IsChildIndex
// checks against the full one.
int32_t BulletComponent::GetNumGeoms() const {
  if (body_ == nullptr || body_->getCollisionShape() == nullptr) return 0;
  const btCollisionShape* compound = GetCompound();
  return compound != nullptr ? GetCompoundOwnChildCount(compound) : 1;
}

// Fills the entry from the live shape. A compound gives each child its own transform and mask; a
// lone shape answers only to index 0, with the identity and the body's mask.
bool BulletComponent::GetGeomInfo(int32_t index, CollisionGeometryEntry& out) const {
  const btCollisionShape* compound = GetCompound();
  const btCollisionShape* shape = nullptr;
  if (compound != nullptr) {
    if (!IsChildIndex(index)) return false;
    shape = GetCompoundChild(compound, index);
    GetGeomDirectTransform(out.transform, index);
    out.layer_mask = GetCompoundChildMask(compound, index);
  } else {
    shape = body_->getCollisionShape();
    if (shape == nullptr || index != 0) return false;
    out.transform = Identity();
    out.layer_mask = record_.layer_mask;
  }
  out.shape = const_cast<btCollisionShape*>(shape);
  const PhysicsMaterialRecord* material = ShapeMaterial(shape);
  const SurfaceProperties* surface = material != nullptr ? material->surface : nullptr;
  out.surface = RefPtr<SurfaceProperties>(const_cast<SurfaceProperties*>(surface));
  // No bone is known from the shape, and -1 is the value UpdateGeometryBones takes as none.
  out.bone = -1;
  // The kind already in `out` is the fallback for unlisted shape types, so callers should set it
  // beforehand.
  out.kind = KindOfShape(shape->getShapeType(), out.kind);
  return true;
}

// In body space and without the body scale. A lone shape or an index out of range gives the
// identity.
Matrix34& BulletComponent::GetGeomDirectTransform(Matrix34& out, int32_t index) const {
  out = Identity();
  if (IsChildIndex(index)) {
    const auto* compound = static_cast<const btCompoundShape*>(GetCompound());
    FromBullet(compound->getChildTransform(index), out);
  }
  return out;
}

Vector3 BulletComponent::GetGeomDirectPosition(int32_t index) const {
  Matrix34 local;
  return GetGeomDirectTransform(local, index).position;
}

Matrix34& BulletComponent::GetGeomTransform(Matrix34& out, int32_t index) const {
  return GetGeomDirectTransform(out, index);
}

Vector3 BulletComponent::GetGeomPosition(int32_t index) const {
  return GetGeomDirectPosition(index);
}

// The body's axes include its scale, so a child's offset is scaled too: with the body unrotated at
// (10, 0, 0), scale 2 and a child at (1, 0, 0), the result is at (12, 0, 0). An index that is no
// child gives the body's own transform.
Matrix34& BulletComponent::GetGeomWorldTransform(Matrix34& out, int32_t index) const {
  Matrix34 world;
  GetWorldTransform(world);
  if (!IsChildIndex(index)) {
    out = world;
    return out;
  }
  Matrix34 local;
  GetGeomDirectTransform(local, index);
  Matrix34::Multiply(out, world, local);
  return out;
}

Vector3 BulletComponent::GetGeomWorldPosition(int32_t index) const {
  Matrix34 world;
  return GetGeomWorldTransform(world, index).position;
}

bool BulletComponent::GetGeomWorldBounds(int32_t index, Vector3& min, Vector3& max) const {
  btVector3 low;
  btVector3 high;
  if (IsChildIndex(index)) {
    const auto* compound = static_cast<const btCompoundShape*>(GetCompound());
    btTransform child = compound->getChildTransform(index);
    // The body's transform has no scale and ScaledAabb is given the scale for the shape, so the
    // child's offset must be scaled by hand: (1, 0, 0) at scale 2 becomes (2, 0, 0). `child` is a
    // copy, so the compound keeps its unscaled transform.
    child.setOrigin(child.getOrigin() * record_.scale);
    ScaledAabb(compound->getChildShape(index), body_->getWorldTransform() * child, record_.scale,
               low, high);
  } else if (GetCompound() == nullptr && body_->getCollisionShape() != nullptr && index == 0) {
    ScaledAabb(body_->getCollisionShape(), body_->getWorldTransform(), record_.scale, low, high);
  } else {
    return false;
  }
  FromBullet(low, min);
  FromBullet(high, max);
  return true;
}

// Bounds in the shape's own space: neither the child transform nor the body scale is applied, so
// moving a geometry does not change them.
bool BulletComponent::GetGeomDirectBounds(int32_t index, Vector3& min, Vector3& max) const {
  const btCollisionShape* shape = nullptr;
  if (IsChildIndex(index)) {
    shape = GetCompoundChild(GetCompound(), index);
  } else if (GetCompound() == nullptr && index == 0) {
    shape = body_->getCollisionShape();
  }
  if (shape == nullptr) return false;
  btVector3 low;
  btVector3 high;
  shape->getAabb(btTransform::getIdentity(), low, high);
  FromBullet(low, min);
  FromBullet(high, max);
  return true;
}

bool BulletComponent::GetGeomSurfaces(int32_t index, GenericArray<SurfaceProperties*>& out) const {
  const btCollisionShape* shape = nullptr;
  if (IsChildIndex(index)) {
    shape = GetCompoundChild(GetCompound(), index);
  } else if (GetCompound() == nullptr && index == 0) {
    shape = body_->getCollisionShape();
  }
  if (shape == nullptr) return false;
  const PhysicsMaterialRecord* material = ShapeMaterial(shape);
  // One element is appended on success, null when the shape has no material; what `out` already
  // held stays.
  out.Push(material != nullptr ? const_cast<SurfaceProperties*>(material->surface) : nullptr);
  return true;
}

// Returns true only when the child really moved. With `recompute` false the compound's local
// bounds go stale until RecalculateBounds, which lets a caller move many children and pay for the
// bounds once.
bool BulletComponent::SetGeomTransform(int32_t index, const Matrix34& transform, bool recompute) {
  // A transform that is not finite would give the whole body NaN bounds.
  if (!IsChildIndex(index) || !IsFinite(transform)) return false;
  auto* compound = static_cast<btCompoundShape*>(GetCompound());
  btTransform local;
  ToBullet(transform, local);
  const btTransform& current = compound->getChildTransform(index);
  if (local.getBasis() == current.getBasis() && local.getOrigin() == current.getOrigin()) {
    return false;
  }
  compound->updateChildTransform(index, local, recompute);
  // The scaled copy given to the solver has its own child transforms, so the same move is made
  // there, in place of a full rebuild.
  PlaceScaledChild(record_.solver_shape, index, record_.scale, local);
  // A merged body's shapes also have entries in an ancestor's compound, which must follow the
  // move.
  if (IsMergedBody(record_)) BulletDynamicComponent::RefreshMergedEntries(*this);
  return true;
}

// The closing step after a run of SetGeomTransform calls that passed false for `recompute`.
void BulletComponent::RecalculateBounds() {
  if (auto* compound = static_cast<btCompoundShape*>(GetCompound())) {
    compound->recalculateLocalAabb();
  }
}

void BulletComponent::SetGeomMaterial(int32_t index, PhysicsMaterial* material) {
  btCollisionShape* shape = nullptr;
  if (IsChildIndex(index)) {
    shape = GetCompoundChild(GetCompound(), index);
  } else if (GetCompound() == nullptr && index == 0) {
    shape = body_->getCollisionShape();
  }
  // The tag sits on the shape, not on the body, so a shape shared with the model's geometry
  // changes for everything else that uses it.
  if (shape != nullptr) TagMaterial(shape, material);
}

// The first match wins. A lone shape is index 0, and a null name or no match gives -1.
int32_t BulletComponent::FindGeom(const char* name) const {
  if (name == nullptr) return -1;
  auto same = [name](const btCollisionShape* shape) {
    const char* own = ShapeName(shape);
    // Equal pointers settle it without comparing characters; an unnamed shape never reaches
    // strcmp.
    return own == name || (own != nullptr && std::strcmp(own, name) == 0);
  };
  if (const btCollisionShape* compound = GetCompound()) {
    for (int i = 0; i < GetCompoundChildCount(compound); ++i) {
      if (same(GetCompoundChild(compound, i))) return i;
    }
    return -1;
  }
  return body_->getCollisionShape() != nullptr && same(body_->getCollisionShape()) ? 0 : -1;
}

void BulletComponent::UpdateGeometryBones(const GeometryPoseSource& pose, bool update_bounds) {
  const CollisionGeometry* geometry = collision_geometry_.Get();
  if (geometry == nullptr || geometry->GetGeometryCount() == 0) return;
  bool changed = false;
  // Entry i of the geometry is taken to be child i of the compound, so the geometry's shapes have
  // to stay first and in order.
  for (uint32_t i = 0; i < geometry->GetGeometryCount(); ++i) {
    const CollisionGeometryEntry& entry = geometry->GetEntry(i);
    Matrix34 posed = entry.transform;
    // Every bone index but -1 is a bone, the first one (0) included.
    if (entry.bone != -1 && pose.ApplyBone(entry.bone, entry.transform, posed)) {
      changed |= SetGeomTransform(static_cast<int32_t>(i), posed, false);
    } else {
      // An entry without a bone, or one the pose does not supply, goes back to its rest transform.
      SetGeomTransform(static_cast<int32_t>(i), entry.transform, false);
    }
  }
  if (!changed || !update_bounds) return;
  RecalculateBounds();
  PhysicsWorld* world = GetWorld();
  // Bullet's step refreshes the bounds of active bodies; a sleeping or disabled one would keep its
  // old bounds in the broadphase unless updated here.
  if (!IsActive() && world != nullptr && world->Contains(body_)) world->UpdateObjectAabb(body_);
}

// Moves the body over to its owner's current model geometry. The result is false when there is no
// shape yet or the owner has no such geometry.
bool BulletComponent::UpdateGeometries(uint32_t layer_mask, uint32_t layer_override) {
  if (body_ == nullptr || body_->getCollisionShape() == nullptr) return false;
  CollisionGeometry* model = ModelGeometryOf(record_.owner);
  if (model == nullptr) return false;
  // With the geometry already in use nothing is done, and the two layer arguments have no effect.
  if (model == collision_geometry_.Get()) return true;
  // The ancestors' compounds hold this body's shapes, which are about to go: it leaves them
  // and joins again with its new shapes, and so do the bodies merged into it.
  Entity* owner = record_.owner;
  PhysicsComponent* merged_into = nullptr;
  if (IsMergedBody(record_)) {
    Entity* parent = GetMergeParentEntity(owner);
    merged_into = parent != nullptr ? ItemCast<PhysicsComponent>(parent->GetPhysics()) : nullptr;
  }
  if (merged_into != nullptr) merged_into->SplitChild(owner, true);
  // Has to be read before UseCollisionGeometry, which deletes a private compound and with it the
  // record of who was merged.
  const std::vector<Entity*> children = MergedChildrenOf(owner, GetCompound());
  UseCollisionGeometry(model, layer_mask, layer_override);
  // The children join the new compound first, so this body already contains them when it merges
  // back into its ancestor below.
  for (Entity* child : children) MergeChild(child, true);
  if (merged_into != nullptr) {
    // MergeChild returns the entity at which the merge ended, and it is that body whose combined
    // layers need refreshing.
    Entity* top = merged_into->MergeChild(owner, true);
    auto* top_body = top != nullptr ? ItemCast<BulletDynamicComponent>(top->GetPhysics()) : nullptr;
    if (top_body != nullptr) top_body->RefreshMergedLayers();
  }
  return true;
}

void BulletComponent::UseCollisionGeometry(CollisionGeometry* model, uint32_t layer_mask,
                                           uint32_t layer_override) {
  // Comes before collision_geometry_ is dropped, since ownership of the old shapes is judged by
  // it.
  ReleaseShape();
  // Keep the model's geometry counted before anything is built over it.
  RefPtr<CollisionGeometry> held(model);
  {
    PhysicsWorld* world = GetWorld();
    PhysicsWorldLock* lock = world != nullptr ? &world->GetLock() : nullptr;
    if (lock != nullptr) lock->Lock();
    // With the geometry dropped, BuildShapeFromDescs does not make its private copy of a shared
    // shape and adds just the descriptors given here.
    collision_geometry_.Release();
    // A dynamic body always builds its own compound, and because of the short circuit it never
    // asks the shared geometry to apply the layers.
    if (IsDynamic() || !model->ApplyLayerMask(layer_mask, layer_override)) {
      std::vector<PhysicsGeomDesc> descs;
      model->FillDescriptors(descs, layer_mask, layer_override);
      // If the layers leave no descriptors, the body stays without a shape.
      if (!descs.empty()) {
        BuildCollisionShape(descs.data(), static_cast<int32_t>(descs.size()), *GetCenterOfMass());
      }
    } else {
      body_->setCollisionShape(model->GetPrebuiltShape());
      record_.layer_mask = model->GetOwnMask();
    }
    if (lock != nullptr) lock->Unlock();
  }
  // Set only after the build, yet needed from here on: ReleaseShape uses the entry count to leave
  // the model's shapes alone, and UpdateGeometryBones reads its rest transforms.
  collision_geometry_ = std::move(held);
  // The shared path does not pass through BuildCollisionShape, so the solver shape is synced here
  // for both paths.
  SyncSolverShape(true);
  RefreshBroadphase();
}

// A negative index sets all own children, a valid one sets that child, and one past the own
// children is ignored. A lone shape accepts 0 or a negative index, and the mask then goes to the
// body as a whole.
void BulletComponent::SetInteractionLayer(uint32_t mask, int32_t index) {
  btCollisionShape* compound = GetCompound();
  uint32_t result = mask;
  if (compound != nullptr) {
    // Children past the body's own are copies of merged bodies' shapes, which are theirs to
    // change; a script's index past the own children names nothing.
    const int own = GetOwnChildCount(compound);
    if (index >= own) return;
    if (index < 0) {
      for (int i = 0; i < own; ++i) SetCompoundChildMask(compound, i, mask);
    } else {
      SetCompoundChildMask(compound, index, mask);
    }
    result = GetCombinedChildMask(compound);
  } else if (index > 0) {
    return;
  }
  // The broadphase works with the body's mask, so it is refreshed only when that changes.
  if (result != record_.layer_mask) {
    record_.layer_mask = result;
    RefreshBroadphase();
  }
  // Runs even if the body's combined mask is unchanged, since a single child's mask may have
  // changed beneath it and the ancestor's entries must show that.
  if (!IsMergedBody(record_)) return;
  if (BulletDynamicComponent* top = BulletDynamicComponent::RefreshMergedEntries(*this)) {
    top->RefreshMergedLayers();
  }
}

// An index that names no child, negative ones included, gives the mask of the whole body, as does
// a lone shape.
uint32_t BulletComponent::GetInteractionLayer(int32_t index) const {
  if (index >= 0 && IsChildIndex(index)) return GetCompoundChildMask(GetCompound(), index);
  return record_.layer_mask;
}

}  // namespace tsr
