#pragma once
// Skeleton: the bones of an animated visual object, in index order, with their hierarchy, bind
// pose and inverse bind matrices. A bone is found by its name (ignoring ASCII case) or by its
// name hash, which is the pivot id that components and entities use to ask for its transform.
// ComputeBoneTransforms turns a pose (a rotation and a translation per bone) into model-space
// bone matrices, honouring per-bone keep and override bits.
//
//   Skeleton skeleton;
//   skeleton.Allocate(2);
//   skeleton.SetBone(1, "spine", 0, pose);
//   skeleton.ComputeBoneTransforms(nullptr, poses, matrices);

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "system/math/math_types.h"

namespace tsr {

// One bone's pose: a unit rotation and a translation.
struct alignas(16) BonePose {
  Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
  Vector3 translation{0.0f, 0.0f, 0.0f};
  float spare = 0.0f;

  void SetIdentity() { *this = BonePose(); }
};

// A bone matrix in skinning layout: row i holds the i-th component of the right, up and forward
// axes and of the position (a transposed Matrix34).
struct alignas(16) BoneMatrix {
  float rows[3][4];
};

inline constexpr uint32_t kMaxBones = 384;
inline constexpr uint32_t kBoneMaskWords = (kMaxBones + 63) / 64;

// What an animated component asks of the bone computation: bones kept as they are (keep bits)
// and bones whose result is followed by an override matrix (override bits).
struct BoneOverrideBlock {
  uint64_t override_mask[kBoneMaskWords] = {};
  uint64_t keep_mask[kBoneMaskWords] = {};
  const Matrix34* overrides = nullptr;  // one per bone
  float* morph_weights = nullptr;

  bool IsEmpty() const;
  static bool Test(const uint64_t* mask, uint32_t bone) {
    return ((mask[bone >> 6] >> (bone & 63)) & 1u) != 0;
  }
};

// The name hash of bones: djb2 over the bytes, each ORed with 0x20 and taken as signed, so
// names differing only in ASCII case share it.
uint32_t BoneNameHash(const char* name);

// The instruction sets the bone computation is built for; the widest the processor has is used.
enum class BoneIsa : uint8_t { kBaseline, kAvx2 };
bool BoneIsaSupported(BoneIsa isa);

class Skeleton {
 public:
  // Makes room for `count` bones: unnamed, children of the root, identity poses. False (and
  // nothing changed) above kMaxBones.
  bool Allocate(uint32_t count);
  void Free();
  // Names bone `index`, sets its parent and bind pose and links it into its parent's children.
  // A parent not below `index` makes it a child of the root. False for a bone out of range.
  bool SetBone(uint32_t index, const char* name, int32_t parent, const BonePose& bind_pose);
  // Appends a bone with its model-space transform (a child of the root); -1 when full.
  int32_t AddBone(const char* name, const Matrix34& model_transform);

  int32_t GetBoneCount() const { return static_cast<int32_t>(bones_.size()); }
  uint64_t GetMemorySize() const { return 112ull * bones_.size(); }
  // The index of the first bone of that name, ignoring ASCII case, or -1 (also for null).
  int32_t FindBoneName(const char* name) const;
  // The name hash of bone `index`; 0 when there is no such bone.
  uint32_t GetBoneHash(int32_t index) const;
  int32_t FindBoneByHash(uint32_t hash) const;
  const char* GetBoneNamePtr(int32_t index) const;
  int32_t GetParent(int32_t index) const;
  int32_t GetFirstChild(int32_t index) const;
  int32_t GetNextSibling(int32_t index) const;
  // The model-space transform of bone `index`; false when there is no such bone.
  bool GetBoneTransform(int32_t index, Matrix34& out) const;
  const BonePose* GetBindPoses() const { return bind_poses_.data(); }
  const BoneMatrix* GetInverseBindMatrices() const { return inverse_bind_.data(); }
  void CopyBindPose(BonePose* out) const;

  // Composes the bind pose down the hierarchy into model-space transforms and stores their
  // inverses; each bone is visited once, parents first.
  void InvertBindPose();

  // One matrix per bone into `out` from one pose per bone; with a block, kept bones are left
  // as they are in `out` and overridden ones are followed by their override. Returns the bone
  // count.
  uint32_t ComputeBoneTransforms(const BoneOverrideBlock* block, const BonePose* pose,
                                 Matrix34* out) const;
  // Only the bones of `bones` (parents before their children), each from its parent's matrix
  // as `out` holds it; the other bones keep what `out` holds. Entries that are no bone are
  // skipped. Returns the number of bones computed.
  uint32_t ComputeBoneTransformsOf(std::span<const uint16_t> bones, const BoneOverrideBlock* block,
                                   const BonePose* pose, Matrix34* out) const;
  // The same with a chosen instruction set (the baseline when `isa` is not supported), so
  // both forms can be compared.
  uint32_t ComputeBoneTransformsWith(BoneIsa isa, const BoneOverrideBlock* block,
                                     const BonePose* pose, Matrix34* out) const;

 private:
  struct Bone {
    std::string name;
    uint32_t hash = 0;
    int32_t parent = 0;
    int32_t first_child = -1;
    int32_t next_sibling = -1;
  };
  bool IsBone(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < bones_.size();
  }
  void LinkChild(uint32_t index);

  std::vector<Bone> bones_;
  std::vector<BonePose> bind_poses_;
  std::vector<BoneMatrix> inverse_bind_;
  std::vector<Matrix34> model_transforms_;
};

}  // namespace tsr
