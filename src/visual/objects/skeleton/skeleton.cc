/*
 * Keeps a bone hierarchy in four parallel vectors that share the bone index, so whatever grows or
 * clears one does it to the others. A skeleton is filled by Allocate, SetBone for each bone and
 * then InvertBindPose, which derives the model-space and inverse bind matrices; AddBone instead
 * appends a bone whose model transform is already known. SetBone keeps a parent's index below its
 * child's, and the forward passes rely on that. Posing reads the hierarchy and writes into the
 * caller's matrices, leaving the skeleton unchanged.
 */
#include "visual/objects/skeleton/skeleton.h"

#include "visual/objects/skeleton/bone_matrix.h"

namespace tsr {
namespace {

// Neither pointer may be null. Names of different length need no separate test: "Spine" and
// "spine2" part where '\0' meets '2'.
bool SameNameIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char ca = *a, cb = *b;
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<char>(cb - 'A' + 'a');
    if (ca != cb) return false;
    if (ca == '\0') return true;
  }
}

}  // namespace

using skeleton_detail::Compose;
using skeleton_detail::PoseMatrix;

bool BoneOverrideBlock::IsEmpty() const {
  for (uint32_t i = 0; i < kBoneMaskWords; ++i) {
    if (override_mask[i] != 0 || keep_mask[i] != 0) return false;
  }
  return true;
}

// ORing 0x20 folds 'A' (0x41) to 'a' (0x61), so "A" and "a" both give 5381 * 33 + 97 = 177670. It
// also merges pairs such as '[' and '{', which FindBoneName tells apart. Null and empty names give
// 5381.
uint32_t BoneNameHash(const char* name) {
  uint32_t hash = 5381;
  if (name == nullptr) return hash;
  for (const char* c = name; *c != '\0'; ++c) {
    const auto folded = static_cast<signed char>(*c | 0x20);
    hash = hash * 33u + static_cast<uint32_t>(static_cast<int32_t>(folded));
  }
  return hash;
}

bool Skeleton::Allocate(uint32_t count) {
  // Transforms are computed in scratch room for kMaxBones; more would run past it.
  if (count > kMaxBones) return false;
  // Cleared first because resize would keep earlier entries with their old names and child links.
  Free();
  bones_.resize(count);
  bind_poses_.resize(count);
  inverse_bind_.assign(count, BoneMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}});
  Matrix34 identity;
  identity.SetIdentity();
  model_transforms_.assign(count, identity);
  // The default parent is 0, which would make the root its own parent.
  if (count > 0) bones_[0].parent = -1;
  return true;
}

void Skeleton::Free() {
  bones_.clear();
  bind_poses_.clear();
  inverse_bind_.clear();
  model_transforms_.clear();
}

// Walks a pointer to the link itself, so an empty child list and a longer one end in the same
// store: with children 1 and 2, linking 3 writes bone 2's next_sibling. Nothing is unlinked here,
// so a bone should be linked just once.
void Skeleton::LinkChild(uint32_t index) {
  Bone& bone = bones_[index];
  if (bone.parent < 0) return;
  // Appended last, so children keep index order.
  int32_t* link = &bones_[static_cast<size_t>(bone.parent)].first_child;
  while (*link >= 0) link = &bones_[static_cast<size_t>(*link)].next_sibling;
  *link = static_cast<int32_t>(index);
}

bool Skeleton::SetBone(uint32_t index, const char* name, int32_t parent, const BonePose& pose) {
  if (index >= bones_.size()) return false;
  Bone& bone = bones_[index];
  bone.name = name != nullptr ? name : "";
  bone.hash = BoneNameHash(bone.name.c_str());
  // For bone 3 a parent of 1 is kept, while 3, 7 or -1 becomes 0.
  bone.parent =
      index == 0 ? -1 : (parent >= 0 && static_cast<uint32_t>(parent) < index ? parent : 0);
  bind_poses_[index] = pose;
  LinkChild(index);
  return true;
}

int32_t Skeleton::AddBone(const char* name, const Matrix34& model_transform) {
  if (bones_.size() >= kMaxBones) return -1;
  const auto index = static_cast<uint32_t>(bones_.size());
  bones_.emplace_back();
  bind_poses_.emplace_back();
  inverse_bind_.push_back(BoneMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}});
  model_transforms_.push_back(model_transform);
  // Runs after all four vectors have grown, since SetBone rejects an index outside bones_ and
  // writes the bind pose. That pose is the identity, so a later InvertBindPose replaces the
  // transform given here.
  SetBone(index, name, 0, BonePose());
  return static_cast<int32_t>(index);
}

int32_t Skeleton::FindBoneName(const char* name) const {
  if (name == nullptr) return -1;
  for (size_t i = 0; i < bones_.size(); ++i) {
    if (SameNameIgnoringCase(bones_[i].name.c_str(), name)) return static_cast<int32_t>(i);
  }
  return -1;
}

uint32_t Skeleton::GetBoneHash(int32_t index) const {
  return IsBone(index) ? bones_[static_cast<size_t>(index)].hash : 0;
}

// Bones allocated but not yet set have hash 0, so looking up 0 can find one.
int32_t Skeleton::FindBoneByHash(uint32_t hash) const {
  for (size_t i = 0; i < bones_.size(); ++i) {
    if (bones_[i].hash == hash) return static_cast<int32_t>(i);
  }
  return -1;
}

// The pointer belongs to the bone's string; renaming the bone, adding bones or freeing the
// skeleton can invalidate it.
const char* Skeleton::GetBoneNamePtr(int32_t index) const {
  return IsBone(index) ? bones_[static_cast<size_t>(index)].name.c_str() : nullptr;
}

int32_t Skeleton::GetParent(int32_t index) const {
  return IsBone(index) ? bones_[static_cast<size_t>(index)].parent : -1;
}

int32_t Skeleton::GetFirstChild(int32_t index) const {
  return IsBone(index) ? bones_[static_cast<size_t>(index)].first_child : -1;
}

int32_t Skeleton::GetNextSibling(int32_t index) const {
  return IsBone(index) ? bones_[static_cast<size_t>(index)].next_sibling : -1;
}

bool Skeleton::GetBoneTransform(int32_t index, Matrix34& out) const {
  if (!IsBone(index)) return false;
  out = model_transforms_[static_cast<size_t>(index)];
  return true;
}

// `out` needs room for GetBoneCount() poses.
void Skeleton::CopyBindPose(BonePose* out) const {
  for (size_t i = 0; i < bind_poses_.size(); ++i) out[i] = bind_poses_[i];
}

void Skeleton::InvertBindPose() {
  // Parents always come before their children (SetBone sees to it), so one pass in index
  // order composes every bone once, however deep the hierarchy.
  for (size_t k = 0; k < bones_.size(); ++k) {
    Matrix34 local;
    PoseMatrix(bind_poses_[k], local);
    const int32_t parent = bones_[k].parent;
    if (parent >= 0) {
      Compose(model_transforms_[static_cast<size_t>(parent)], local, model_transforms_[k]);
    } else {
      model_transforms_[k] = local;
    }
    Matrix34 inverse;
    Matrix34::Invert(model_transforms_[k], inverse);
    const Vector3* rows[4] = {&inverse.axes.right, &inverse.axes.up, &inverse.axes.forward,
                              &inverse.position};
    // Each axis or position becomes a column, so an inverse position of (0, -2, 0) puts -2 in
    // rows[1][3].
    for (int c = 0; c < 4; ++c) {
      inverse_bind_[k].rows[0][c] = rows[c]->x;
      inverse_bind_[k].rows[1][c] = rows[c]->y;
      inverse_bind_[k].rows[2][c] = rows[c]->z;
    }
  }
}

uint32_t Skeleton::ComputeBoneTransformsOf(std::span<const uint16_t> bones,
                                           const BoneOverrideBlock* block, const BonePose* pose,
                                           Matrix34* out) const {
  const bool masked = block != nullptr && !block->IsEmpty();
  uint32_t computed = 0;
  for (const uint16_t k : bones) {
    if (!IsBone(k)) continue;
    // Counted before the keep test, so kept bones are part of the returned number.
    ++computed;
    if (masked && BoneOverrideBlock::Test(block->keep_mask, k)) continue;
    Matrix34 local;
    PoseMatrix(pose[k], local);
    Matrix34 result = local;
    const int32_t parent = bones_[k].parent;
    // `pose` and `out` are indexed by bone number, not by place in the list. A parent that is not
    // listed must therefore already have its matrix in `out`.
    if (IsBone(parent) && parent != k) Compose(out[parent], local, result);
    if (masked && block->overrides != nullptr && BoneOverrideBlock::Test(block->override_mask, k)) {
      // The override acts in the bone's own space, and children inherit it because they read
      // out[parent].
      Compose(result, block->overrides[k], out[k]);
    } else {
      out[k] = result;
    }
  }
  return computed;
}

}  // namespace tsr
