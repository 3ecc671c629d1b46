#pragma once
// The visual components of a mesh. MeshObjectComponent shows a model as loaded: its bounds are the
// mesh's, lines are traced against its triangles, and it may show the texture of a render target
// on the mesh. MeshObjectAnimatedComponent shows a model with bones or morph targets: it keeps a
// pose per bone, the final bone matrices, the override block (per-bone override matrices set from
// scripts, bones whose matrix is written from outside, morph weights) and answers bone queries.
//
//   std::unique_ptr<VObjectComponent> c = CreateMeshComponent(mesh, entity, data, false);
//   auto* animated = ItemCast<MeshObjectAnimatedComponent>(c.get());
//   animated->SetBoneOverride(entity, bone, matrix);   // the pose is rebuilt by UpdatePose
//   animated->SetExternalBones(mask);                  // ragdolls: UpdateBoneOverride then writes

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "system/containers/generic_array.h"
#include "system/core/ref_count.h"
#include "visual/decals/decal_surface.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/skeleton/skeleton.h"
#include "visual/objects/vobject_component.h"

namespace tsr {

class RenderTargetTextureSource;
class WeakPtrTracker;

// Flags of the mesh components.
// The animated component's bone matrices are out of date.
inline constexpr uint32_t kComponentPoseDirty = 0x100000;
// The animated component draws with an ancestor's skeleton pose.
inline constexpr uint32_t kComponentInheritsSkeleton = 0x400;
// Bounds flag of the callers: an animated component's bounds follow its posed bones.
inline constexpr uint32_t kBoundsFollowBones = 0x10;
// Morph weights are kept within this range.
inline constexpr float kMaxMorphWeight = 10.0f;

class MeshObjectComponent : public VObjectComponent, public DecalSurface {
  TSR_TYPED_ITEM(MeshObjectComponent, VObjectComponent);

 public:
  MeshObjectComponent(RefPtr<MeshObject> mesh, RefPtr<VObjectComponentData> data);
  ~MeshObjectComponent() override;

  // The mesh shown.
  MeshObject* GetMeshObject() const;

  void GetLocalBounds(Aabb& out) const override;
  // The line (in the mesh's space) against the mesh, when it can be traced; a hit counts only
  // when it is nearer than the one `hit` already holds.
  bool TraceAgainst(const Entity* entity, const VisualTrace& trace, TraceLineResult& hit,
                    uint32_t extra) override;
  // A visible mesh takes one use of its data's materials (their textures load).
  void AddMaterialUse(bool take, Entity* entity) override;

  // Decal lists of the mesh on this entity (DecalSurface): one entry for its track decals and
  // one per geometry of LOD 0. None until MakeDecalLists.
  void MakeDecalLists() override;
  // Leaving the world: the decals on the mesh are unlinked and flagged for the world to free.
  void OnDetach(Entity* entity) override;

  // The render target whose texture the mesh shows; null detaches. The component holds it
  // weakly: a target that goes away leaves the component without a texture.
  void SetRenderTarget(RenderTargetTextureSource* source);
  // The target's texture, marked used by the target; null without a live target.
  Texture* GetRenderTexture() override;

 private:
  // Unlinks and flags every decal, then frees the lists, under the decal lock of `entity`'s
  // world when it has one.
  void FreeDecalLists(Entity* entity);

  RenderTargetTextureSource* render_target_ = nullptr;
  // Clears its target when the render target goes.
  RefPtr<WeakPtrTracker> render_target_tracker_;
};

static_assert(MeshObjectComponent::kClassHash == EntityVisual::kMeshObjectComponentHash);

class MeshObjectAnimatedComponent : public MeshObjectComponent {
  TSR_TYPED_ITEM(MeshObjectAnimatedComponent, MeshObjectComponent);

 public:
  // Identity poses and matrices for every bone of the mesh's skeleton, no overrides, every part
  // visible.
  MeshObjectAnimatedComponent(RefPtr<MeshObject> mesh, RefPtr<VObjectComponentData> data);
  ~MeshObjectAnimatedComponent() override;

  uint32_t GetMemorySize() const override;

  // Frees the bone arrays and clears both masks, then (for a count above 0) makes `count`
  // identity poses and matrices and, with `with_overrides`, identity override matrices.
  void AllocateBoneArrays(uint32_t count, bool with_overrides);
  uint32_t GetBoneCount() const { return bone_count_; }
  std::span<BonePose> GetBonePoses() { return {poses_.get(), bone_count_}; }
  std::span<const Matrix34> GetBoneTransforms() const { return {transforms_.get(), bone_count_}; }
  // Null until the first override.
  const Matrix34* GetOverrideTransforms() const { return overrides_.get(); }
  // The override and keep masks, the override matrices and the morph weights, for the bone
  // computation.
  const BoneOverrideBlock& GetOverrideBlock() const { return block_; }

  // Sets (any matrix) or clears (the exact identity) the override of bone `bone`. False when
  // nothing changed or there is no such bone. A bone with child bones or with entities attached
  // to it marks the pose dirty; a leaf bone is recomputed at once.
  bool SetBoneOverride(Entity* entity, uint32_t bone, const Matrix34& matrix);
  // The override from yaw, pitch and roll (radians) scaled by `scale` (unscaled when exactly 1)
  // with `position` as origin.
  bool SetBone(Entity* entity, uint32_t bone, const Vector3& angles, const Vector3& position,
               float scale);
  // The bones whose matrices are written from outside (a ragdoll's bodies): the bone computation
  // keeps them as they are. Bits past the bone count are ignored.
  void SetExternalBones(const uint64_t (&mask)[kBoneMaskWords]);
  void ClearExternalBones();
  // Writes the matrix of an external bone; false when the bone is not external. A bone with
  // child bones marks the pose dirty and the entities attached to it.
  bool UpdateBoneOverride(Entity* entity, uint32_t bone, const Matrix34& matrix);

  // Each update pass of the entity rebuilds a dirty pose before the children read their pivots.
  void Update(Entity* entity, const Matrix34* origin, bool inner) override;
  // Rebuilds the bone matrices from the poses when the pose is dirty.
  void UpdatePose(Entity* entity) override;
  // The bone with name hash `bone` in model space, its axes made unit length and orthogonal;
  // with kComponentInheritsSkeleton the matrices of the nearest ancestor showing an animated
  // mesh of the same bone count. False when the skeleton has no such bone.
  bool GetBoneTransform(const Entity* entity, uint32_t bone, Matrix34& out) const override;
  // With kBoundsFollowBones in `flags`, the bone boxes of LOD 0 (the space each bone moves in
  // the bind pose) carried by their bones' current matrices, placed by `world`; the mesh's
  // bounds when no box is bound to a bone.
  Aabb GetWorldBounds(const Entity* entity, const Matrix34& world, uint32_t flags) const override;
  // The same box in model space.
  Aabb GetLocalBoundsAt(const Entity* entity, const Matrix34& world, uint32_t flags) const override;
  // Pivots are bones.
  bool GetPivotTransform(const Entity* entity, uint32_t pivot, Matrix34& out) const override {
    return GetBoneTransform(entity, pivot, out);
  }
  // Animated meshes are posed from outside.
  int32_t Animate(Entity* entity, float phase, uint32_t flags) override { return 0; }

  // Replaces the morph weights with `count` zeroes.
  void AllocateMorphWeights(uint32_t count);
  std::span<const float> GetMorphWeights() const { return morph_weights_; }
  // Stores the weight, kept within +-kMaxMorphWeight, of the mesh's morph target `name`; false
  // when the mesh has no target of that name.
  bool SetMorphState(const char* name, float weight);

  // Bit p clear hides the geometries of part p.
  uint64_t GetPartVisibilityMask() const { return part_visibility_mask_; }
  void SetPartVisibilityMask(uint64_t mask) { part_visibility_mask_ = mask; }

 private:
  struct AlignedFree {
    void operator()(void* block) const;
  };
  template <class T>
  using AlignedArray = std::unique_ptr<T[], AlignedFree>;
  template <class T>
  static AlignedArray<T> MakeIdentityArray(uint32_t count);

  const Skeleton* GetSkeleton() const;
  // The matrices GetBoneTransform reads: this component's, or an ancestor's when it inherits.
  const Matrix34* PoseMatricesFor(const Entity* entity) const;
  // The pose changed for bone `bone`: a bone with children (or entities attached to it when
  // `check_attached`) dirties the pose and the entity's transforms. True when it did.
  bool MarkBoneDirty(Entity* entity, uint32_t bone, bool attached);
  // The union of the bone boxes of LOD 0 moved from the bind pose to the current one; false
  // when no box that bounds something names a bone of the skeleton.
  bool GetPosedBounds(const Entity* entity, Aabb& out) const;

  uint32_t bone_count_ = 0;
  AlignedArray<BonePose> poses_;
  AlignedArray<Matrix34> transforms_;
  AlignedArray<Matrix34> overrides_;
  std::vector<float> morph_weights_;
  BoneOverrideBlock block_;
  uint64_t part_visibility_mask_ = ~uint64_t{0};
};

// The component `mesh` shows itself with on `entity` from `data`: an animated one, posed from the
// bind pose, when the mesh has bones or morph targets, else a plain one. Null when the mesh is not
// counted (the component's reference would be the only one).
std::unique_ptr<VObjectComponent> CreateMeshComponent(MeshObject& mesh, Entity* entity,
                                                      RefPtr<VObjectComponentData> data,
                                                      bool inherit_skeleton);

}  // namespace tsr
