/*
 * Shows a mesh on an entity, either as loaded or posed by a skeleton and morph weights, and holds
 * the decal lists that belong to that mesh. The creation function at the end picks the plain or
 * the animated component and gives the animated one its bind pose. From then on, bone edits write
 * to a shared override block and usually just set a dirty flag. The entity's update pass later
 * turns poses plus that block into final matrices, which bounds, pivots and bone queries read.
 * Bone array sizes are fixed at allocation, so code that pairs them with the skeleton first checks
 * that both still agree.
 */
#include "visual/objects/mesh/mesh_object_component.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "entity_runtime/components/entity_hierarchy_component.h"
#include "entity_runtime/entities/entity.h"
#include "visual/decals/decal_world_record.h"
#include "visual/device/render_target_texture_source.h"
#include "visual/objects/mesh/mesh_trace.h"

namespace tsr {

// --- MeshObjectComponent ---------------------------------------------------------------------

MeshObjectComponent::MeshObjectComponent(RefPtr<MeshObject> mesh, RefPtr<VObjectComponentData> data)
    : VObjectComponent(RefPtr<VObject>(mesh), std::move(data)) {}

// Without a detach (a component dropped before it was placed) the lists still go.
MeshObjectComponent::~MeshObjectComponent() {
  // After a normal detach the lists are already empty and this returns at once. With no entity
  // there is no world to look up, so no decal lock is taken on this path.
  FreeDecalLists(nullptr);
}

// Safe to call repeatedly, since existing lists are kept. The loop bound is inclusive to make room
// for the extra track entry: a LOD 0 with 3 geometries gives 4 entries, and a missing mesh still
// gives 1.
void MeshObjectComponent::MakeDecalLists() {
  if (!decal_lists_.IsEmpty()) return;
  const MeshObject* mesh = GetMeshObject();
  const uint32_t geometries =
      mesh != nullptr && mesh->GetLODCount() > 0 ? mesh->GetLOD(0)->GetGeomCount() : 0;
  decal_lists_.Reserve(geometries + 1);
  for (uint32_t i = 0; i <= geometries; ++i) decal_lists_.Emplace();
}

void MeshObjectComponent::OnDetach(Entity* entity) {
  // The lists go first, while the entity is at hand to lead to the world whose lock guards the
  // decals.
  FreeDecalLists(entity);
  VObjectComponent::OnDetach(entity);
}

void MeshObjectComponent::FreeDecalLists(Entity* entity) {
  if (decal_lists_.IsEmpty()) return;
  DecalWorldRecord* world = entity != nullptr ? GetDecalWorldRecord(entity->GetWorld()) : nullptr;
  // Optional because the lock exists only with a world. Declared at function scope, so when taken
  // it is held through both the unlinking loop and the release of the storage.
  std::optional<CriticalSectionGuard> guard;
  if (world != nullptr) guard.emplace(world->decals.GetLock());
  for (std::unique_ptr<DecalList>& list : decal_lists_) {
    // An entry may be null, as a slot can exist without a list having been made for it.
    if (list) list->FlagAndDetachAll();
  }
  decal_lists_.FreeStorage();
}

MeshObject* MeshObjectComponent::GetMeshObject() const {
  // Made only from a mesh, so the object is one or null.
  return static_cast<MeshObject*>(GetObject());
}

void MeshObjectComponent::GetLocalBounds(Aabb& out) const {
  const MeshObject* mesh = GetMeshObject();
  if (mesh == nullptr) {
    VObjectComponent::GetLocalBounds(out);
    return;
  }
  out = mesh->GetBounds();
}

bool MeshObjectComponent::TraceAgainst(const Entity* entity, const VisualTrace& trace,
                                       TraceLineResult& hit, uint32_t extra) {
  const MeshObject* mesh = GetMeshObject();
  if (mesh == nullptr || !mesh->CanTrace()) return false;
  MeshTraceHit found;
  // Strictly nearer hits win: with 0.4 already in `hit`, a new hit at 0.4 is rejected and the
  // earlier one stays. `hit` is written only after this test, so a false return leaves it
  // untouched.
  if (!mesh->TraceLine(TraceSourceOf(this), trace.start, trace.end, found) ||
      found.fraction >= hit.fraction) {
    return false;
  }
  ToTraceLineResult(found, trace.start, trace.end, hit);
  return true;
}

void MeshObjectComponent::AddMaterialUse(bool take, Entity* entity) {
  if (take) AcquireMaterialUse();
}

void MeshObjectComponent::SetRenderTarget(RenderTargetTextureSource* source) {
  render_target_ = source;
  // The raw pointer and its tracker must be replaced together, because GetRenderTexture judges
  // whether the pointer may be followed by the tracker alone.
  render_target_tracker_ =
      RefPtr<WeakPtrTracker>(source != nullptr ? source->GetRenderTargetTracker() : nullptr);
}

Texture* MeshObjectComponent::GetRenderTexture() {
  // The widget may be gone: only its tracker is known to be alive.
  if (render_target_tracker_ == nullptr || render_target_tracker_->target == nullptr) {
    return nullptr;
  }
  return render_target_->UseRenderTexture();
}

// --- MeshObjectAnimatedComponent -------------------------------------------------------------

void MeshObjectAnimatedComponent::AlignedFree::operator()(void* block) const {
  ::operator delete[](block, std::align_val_t{16});
}

// Takes raw storage aligned to 16 bytes and initialises each item in place. The matching
// AlignedFree passes the same alignment to delete and runs no destructors, so T must be a type
// that needs none.
template <class T>
MeshObjectAnimatedComponent::AlignedArray<T> MeshObjectAnimatedComponent::MakeIdentityArray(
    uint32_t count) {
  T* items = static_cast<T*>(::operator new[](sizeof(T) * count, std::align_val_t{16}));
  for (uint32_t i = 0; i < count; ++i) {
    if constexpr (std::is_same_v<T, Matrix34>) {
      items[i].SetIdentity();
    } else {
      new (&items[i]) T();
    }
  }
  return AlignedArray<T>(items);
}

MeshObjectAnimatedComponent::MeshObjectAnimatedComponent(RefPtr<MeshObject> mesh,
                                                         RefPtr<VObjectComponentData> data)
    : MeshObjectComponent(std::move(mesh), std::move(data)) {
  const Skeleton* skeleton = GetSkeleton();
  // The override array is left out here; SetBoneOverride makes it when the first override that is
  // not the identity arrives.
  AllocateBoneArrays(skeleton != nullptr ? static_cast<uint32_t>(skeleton->GetBoneCount()) : 0,
                     false);
}

MeshObjectAnimatedComponent::~MeshObjectAnimatedComponent() = default;

uint32_t MeshObjectAnimatedComponent::GetMemorySize() const {
  uint32_t size = sizeof(*this);
  if (poses_ != nullptr) size += bone_count_ * sizeof(BonePose);
  if (transforms_ != nullptr) size += bone_count_ * sizeof(Matrix34);
  if (overrides_ != nullptr) size += bone_count_ * sizeof(Matrix34);
  return size;
}

void MeshObjectAnimatedComponent::AllocateBoneArrays(uint32_t count, bool with_overrides) {
  poses_.reset();
  transforms_.reset();
  overrides_.reset();
  // The block holds a plain pointer into `overrides_`, so it must be cleared whenever that array
  // is freed, or the bone computation would read released memory.
  block_.overrides = nullptr;
  // The masks name bones of the arrays that just went.
  std::fill(std::begin(block_.override_mask), std::end(block_.override_mask), 0);
  ClearExternalBones();
  // The masks have room for kMaxBones; skeletons never hold more.
  bone_count_ = std::min(count, kMaxBones);
  // With no bones all three arrays stay null, as for a mesh that has only morph targets.
  if (bone_count_ == 0) return;
  poses_ = MakeIdentityArray<BonePose>(bone_count_);
  transforms_ = MakeIdentityArray<Matrix34>(bone_count_);
  if (with_overrides) {
    overrides_ = MakeIdentityArray<Matrix34>(bone_count_);
    block_.overrides = overrides_.get();
  }
}

const Skeleton* MeshObjectAnimatedComponent::GetSkeleton() const {
  const MeshObject* mesh = GetMeshObject();
  return mesh != nullptr ? mesh->GetSkeleton() : nullptr;
}

// `attached` is the caller's answer to whether entities hang on this bone. A false return means no
// rebuild was scheduled, and the caller has to bring the bone's matrix up to date itself.
bool MeshObjectAnimatedComponent::MarkBoneDirty(Entity* entity, uint32_t bone, bool attached) {
  const Skeleton* skeleton = GetSkeleton();
  const auto index = static_cast<int32_t>(bone);
  const bool has_children = skeleton != nullptr && skeleton->GetFirstChild(index) != -1;
  if (!has_children && !attached) return false;
  SetFlags(GetFlags() | kComponentPoseDirty);
  if (entity != nullptr) entity->MarkTransformDirty(0, attached);
  return true;
}

bool MeshObjectAnimatedComponent::SetBoneOverride(Entity* entity, uint32_t bone,
                                                  const Matrix34& matrix) {
  const Skeleton* skeleton = GetSkeleton();
  if (bone >= bone_count_ || skeleton == nullptr) return false;
  if (matrix.IsIdentity()) {
    // A set bit implies that `overrides_` exists, since bits are set only after the array is made
    // and both are cleared together. That is why the next line can index it without a null check.
    if (!BoneOverrideBlock::Test(block_.override_mask, bone)) return false;
    overrides_[bone].SetIdentity();
    block_.override_mask[bone >> 6] &= ~(uint64_t{1} << (bone & 63));
  } else {
    // A slot whose mask bit is clear holds the identity, and the identity was handled above, so a
    // bytewise match means this same override is already active and nothing needs rebuilding.
    if (overrides_ != nullptr && std::memcmp(&overrides_[bone], &matrix, sizeof(Matrix34)) == 0) {
      return false;
    }
    if (overrides_ == nullptr) {
      overrides_ = MakeIdentityArray<Matrix34>(bone_count_);
      block_.overrides = overrides_.get();
    }
    overrides_[bone] = matrix;
    // The upper bits of the index pick the 64-bit word and the low six pick the bit: bone 70 is
    // bit 6 of word 1.
    block_.override_mask[bone >> 6] |= uint64_t{1} << (bone & 63);
  }
  // Entities attach to bones by name hash, not by index, so the index is translated before looking
  // for children on this pivot.
  const auto pivot = static_cast<int32_t>(skeleton->GetBoneHash(static_cast<int32_t>(bone)));
  const bool attached = entity != nullptr && entity->MarkChildrenAtPivotDirty(pivot);
  if (MarkBoneDirty(entity, bone, attached)) return true;
  // A leaf bone nothing hangs on: only its own matrix changes.
  Matrix34 local;
  poses_[bone].rotation.ToMatrix34(local, poses_[bone].translation);
  // Bone 0 is taken as the root and has no parent to look up. For other bones the parent's final
  // matrix is read from `transforms_`, which carries the leaf into model space.
  const int32_t parent = bone > 0 ? skeleton->GetParent(static_cast<int32_t>(bone)) : -1;
  if (parent >= 0 && static_cast<uint32_t>(parent) < bone_count_) {
    Matrix34::Multiply(local, transforms_[static_cast<uint32_t>(parent)], local);
  }
  // The right operand acts first, so the override applies in the bone's own space, then its pose,
  // then the parent. After a clear `matrix` is the identity and the plain posed matrix results.
  Matrix34::Multiply(transforms_[bone], local, matrix);
  return true;
}

bool MeshObjectAnimatedComponent::SetBone(Entity* entity, uint32_t bone, const Vector3& angles,
                                          const Vector3& position, float scale) {
  Matrix34 matrix;
  if (scale != 1.0f) {
    matrix.axes.FromAnglesScaled(angles.x, angles.y, angles.z, scale);
  } else {
    matrix.axes.FromAngles(angles.x, angles.y, angles.z);
  }
  matrix.position = position;
  // A combined matrix that is exactly the identity clears the bone's override instead of setting
  // one.
  return SetBoneOverride(entity, bone, matrix);
}

void MeshObjectAnimatedComponent::SetExternalBones(const uint64_t (&mask)[kBoneMaskWords]) {
  for (uint32_t w = 0; w < kBoneMaskWords; ++w) {
    const uint32_t first = w * 64;
    uint64_t valid = 0;
    // A full word is handled apart because shifting a 64-bit value by 64 is undefined. With 70
    // bones, word 0 keeps all its bits, word 1 keeps the low 6 (mask 63), and later words become
    // 0.
    if (bone_count_ >= first + 64) {
      valid = ~uint64_t{0};
    } else if (bone_count_ > first) {
      valid = (uint64_t{1} << (bone_count_ - first)) - 1;
    }
    block_.keep_mask[w] = mask[w] & valid;
  }
}

void MeshObjectAnimatedComponent::ClearExternalBones() {
  std::fill(std::begin(block_.keep_mask), std::end(block_.keep_mask), 0);
}

bool MeshObjectAnimatedComponent::UpdateBoneOverride(Entity* entity, uint32_t bone,
                                                     const Matrix34& matrix) {
  if (bone >= bone_count_ || !BoneOverrideBlock::Test(block_.keep_mask, bone)) return false;
  // This goes straight into the final matrices, not the override array. The keep bit tested above
  // is what stops the next rebuild from replacing it.
  transforms_[bone] = matrix;
  const Skeleton* skeleton = GetSkeleton();
  // No other bone derives from a childless one, so the stored matrix is already final and no
  // rebuild is requested.
  if (skeleton == nullptr || skeleton->GetFirstChild(static_cast<int32_t>(bone)) == -1) {
    return true;
  }
  SetFlags(GetFlags() | kComponentPoseDirty);
  if (entity == nullptr) return true;
  const auto pivot = static_cast<int32_t>(skeleton->GetBoneHash(static_cast<int32_t>(bone)));
  const bool attached = entity->MarkChildrenAtPivotDirty(pivot);
  entity->MarkTransformDirty(0, attached);
  return true;
}

void MeshObjectAnimatedComponent::Update(Entity* entity, const Matrix34* origin, bool inner) {
  MeshObjectComponent::Update(entity, origin, inner);
  // Without an origin the pose is left alone and its dirty flag stays set for a later pass.
  if (origin != nullptr) UpdatePose(entity);
}

void MeshObjectAnimatedComponent::UpdatePose(Entity* entity) {
  if ((GetFlags() & kComponentPoseDirty) == 0) return;
  // Cleared before the checks below, so a component that fails them does not retry on every pass;
  // the next attempt needs the pose to be marked dirty again.
  SetFlags(GetFlags() & ~kComponentPoseDirty);
  const Skeleton* skeleton = GetSkeleton();
  if (bone_count_ < 2 || skeleton == nullptr) return;
  // The skeleton may have changed under a component made before (a LOD swap): never read or
  // write past either.
  if (static_cast<uint32_t>(skeleton->GetBoneCount()) != bone_count_) return;
  // An inheriting component computes nothing of its own, because PoseMatricesFor looks for an
  // ancestor's matrices. The attached children are still marked below.
  if ((GetFlags() & kComponentInheritsSkeleton) == 0) {
    // A coarser LOD being drawn may need fewer bones than the whole skeleton.
    const uint8_t drawn = GetLODState(1);
    // Values 0 and 255 take the whole-skeleton path. A drawn LOD of 2 with a non-empty bone list
    // computes just the listed bones and leaves the other matrices as they were.
    const MeshLOD* lod = drawn >= 1 && drawn <= 254 ? GetMeshObject()->GetLOD(drawn) : nullptr;
    if (lod != nullptr && !lod->GetBoneList().empty()) {
      skeleton->ComputeBoneTransformsOf(lod->GetBoneList(), &block_, poses_.get(),
                                        transforms_.get());
    } else {
      skeleton->ComputeBoneTransforms(&block_, poses_.get(), transforms_.get());
    }
  }
  if (entity != nullptr) entity->MarkChildrenAtPivotDirty(EntityHierarchyComponent::kNoPivot);
}

// `out` is first written by the first usable box, so it holds nothing meaningful when the result
// is false. The bone count check also keeps the box indices in step with the matrices, whichever
// component they come from.
bool MeshObjectAnimatedComponent::GetPosedBounds(const Entity* entity, Aabb& out) const {
  const MeshObject* mesh = GetMeshObject();
  const Skeleton* skeleton = GetSkeleton();
  const MeshLOD* lod = mesh != nullptr ? mesh->GetLOD(0) : nullptr;
  if (lod == nullptr || lod->GetGeomCount() == 0 || skeleton == nullptr ||
      static_cast<uint32_t>(skeleton->GetBoneCount()) != bone_count_) {
    return false;
  }
  const Matrix34* posed = PoseMatricesFor(entity);
  bool bound = false;
  for (const MeshBoneBox& box : lod->GetBoneBoxes()) {
    const Aabb& b = box.box;
    // An empty or inverted box bounds nothing.
    if (b.min.x > b.max.x || b.min.y > b.max.y || b.min.z > b.max.z) continue;
    Matrix34 bind;
    if (!skeleton->GetBoneTransform(box.bone, bind)) continue;
    // The box lies where the bind pose puts the bone: undo that, then apply the current pose.
    Matrix34 unbind;
    Matrix34::Invert(bind, unbind);
    Matrix34 move;
    // Example without rotation: a bone bound at x = 2 and now at x = 5 gives a shift of 3, so a
    // box from 1 to 3 moves to 4 to 6.
    Matrix34::Multiply(move, posed[box.bone], unbind);
    if (bound) {
      out.UnionTransformed(move, b);
    } else {
      Aabb::Transform(move, b, out);
      bound = true;
    }
  }
  return bound;
}

Aabb MeshObjectAnimatedComponent::GetWorldBounds(const Entity* entity, const Matrix34& world,
                                                 uint32_t flags) const {
  Aabb posed;
  // The posed box is tried only when the flag asks for it; if no box can be posed, the base class
  // answers as for a plain mesh.
  if ((flags & kBoundsFollowBones) == 0 || !GetPosedBounds(entity, posed)) {
    return MeshObjectComponent::GetWorldBounds(entity, world, flags);
  }
  Aabb out;
  Aabb::Transform(world, posed, out);
  return out;
}

Aabb MeshObjectAnimatedComponent::GetLocalBoundsAt(const Entity* entity, const Matrix34& world,
                                                   uint32_t flags) const {
  Aabb posed;
  if ((flags & kBoundsFollowBones) != 0 && GetPosedBounds(entity, posed)) return posed;
  return MeshObjectComponent::GetLocalBoundsAt(entity, world, flags);
}

// Walks up past ancestors that show no animated mesh or themselves inherit. The first one with its
// own pose decides: an equal bone count lends its matrices, a different one ends the search and
// this component's own are used. The equal count lets callers index the result with any bone below
// `bone_count_`.
const Matrix34* MeshObjectAnimatedComponent::PoseMatricesFor(const Entity* entity) const {
  if ((GetFlags() & kComponentInheritsSkeleton) == 0 || entity == nullptr) {
    return transforms_.get();
  }
  for (const Entity* up = entity->GetParent(); up != nullptr; up = up->GetParent()) {
    const auto* animated = ItemCast<MeshObjectAnimatedComponent>(up->GetVisualComponent());
    if (animated == nullptr || (animated->GetFlags() & kComponentInheritsSkeleton) != 0) {
      continue;
    }
    if (animated->bone_count_ == bone_count_) return animated->transforms_.get();
    break;
  }
  return transforms_.get();
}

bool MeshObjectAnimatedComponent::GetBoneTransform(const Entity* entity, uint32_t bone,
                                                   Matrix34& out) const {
  const Skeleton* skeleton = GetSkeleton();
  // Here `bone` is a name hash, unlike the index that SetBoneOverride takes.
  const int32_t index = skeleton != nullptr ? skeleton->FindBoneByHash(bone) : -1;
  if (index < 0 || static_cast<uint32_t>(index) >= bone_count_) return false;
  out = PoseMatricesFor(entity)[index];
  // Bones may carry scale, for instance from SetBone, and unit axes keep it from passing on to
  // whatever is placed at the pivot.
  out.axes.right.Normalize();
  out.axes.up.Normalize();
  out.axes.forward.Normalize();
  out.SetDirectionUp();
  return true;
}

void MeshObjectAnimatedComponent::AllocateMorphWeights(uint32_t count) {
  morph_weights_.assign(count, 0.0f);
  // `assign` may move the storage, so the block's pointer has to be taken again after each resize.
  block_.morph_weights = morph_weights_.empty() ? nullptr : morph_weights_.data();
}

bool MeshObjectAnimatedComponent::SetMorphState(const char* name, float weight) {
  const MeshObject* mesh = GetMeshObject();
  if (mesh == nullptr || name == nullptr) return false;
  const std::vector<std::string>& names = mesh->GetMorphTargetNames();
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] != name) continue;
    // The mesh can know the name while no weights have been allocated for it, which also returns
    // false.
    if (i >= morph_weights_.size()) return false;
    // A weight of 12 is stored as 10. Writing in place keeps the pointer in the block valid.
    morph_weights_[i] = std::clamp(weight, -kMaxMorphWeight, kMaxMorphWeight);
    return true;
  }
  return false;
}

// --- Making the component --------------------------------------------------------------------

namespace {

// Every part is shown but those a geometry of some LOD marks as hidden until shown.
uint64_t InitialPartVisibility(MeshObject& mesh) {
  uint64_t parts = ~uint64_t{0};
  for (uint32_t lod = 0; lod < mesh.GetLODCount(); ++lod) {
    for (const MeshGeometry& geometry : mesh.GetLOD(lod)->Geoms()) {
      // A part hidden by one geometry in any LOD starts hidden in all of them. The index wraps at
      // 64, so part 66 shares bit 2 with part 2.
      if ((geometry.flags & kGeomHiddenPart) != 0)
        parts &= ~(uint64_t{1} << (geometry.part_index & 63));
    }
  }
  return parts;
}

}  // namespace

std::unique_ptr<VObjectComponent> CreateMeshComponent(MeshObject& mesh, Entity* entity,
                                                      RefPtr<VObjectComponentData> data,
                                                      bool inherit_skeleton) {
  if (mesh.RefCount() <= 0) return nullptr;
  const Skeleton* skeleton = mesh.GetSkeleton();
  const bool has_bones = skeleton != nullptr && skeleton->GetBoneCount() > 0;
  const auto morph_count = static_cast<uint32_t>(mesh.GetMorphTargetNames().size());
  if (!has_bones && morph_count == 0) {
    return std::make_unique<MeshObjectComponent>(RefPtr<MeshObject>(&mesh), std::move(data));
  }
  auto animated =
      std::make_unique<MeshObjectAnimatedComponent>(RefPtr<MeshObject>(&mesh), std::move(data));
  // The bind pose must be in place before UpdatePose below, which would otherwise build the
  // matrices from identity poses.
  if (has_bones) skeleton->CopyBindPose(animated->GetBonePoses().data());
  uint32_t flags = animated->GetFlags() | kComponentPoseDirty;
  if (inherit_skeleton) flags |= kComponentInheritsSkeleton;
  // Both flags must be set before UpdatePose: it does nothing without the dirty flag, and the
  // inherit flag decides whether it computes matrices.
  animated->SetFlags(flags);
  animated->SetPartVisibilityMask(InitialPartVisibility(mesh));
  animated->UpdatePose(entity);
  if (morph_count > 0) animated->AllocateMorphWeights(morph_count);
  return animated;
}

}  // namespace tsr
