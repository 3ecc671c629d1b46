#include "visual/objects/skeleton.h"

#include "system/containers/hash_map.h"

namespace tsr {

int32_t Skeleton::AddBone(const char* name, const Matrix34& model_transform) {
  const char* text = name != nullptr ? name : "";
  bones_.push_back(Bone{text, HashTextKey(text), model_transform});
  return static_cast<int32_t>(bones_.size() - 1);
}

int32_t Skeleton::FindBoneName(const char* name) const {
  if (name == nullptr) return -1;
  for (size_t i = 0; i < bones_.size(); ++i) {
    if (bones_[i].name == name) return static_cast<int32_t>(i);
  }
  return -1;
}

uint32_t Skeleton::GetBoneHash(int32_t index) const {
  return IsBone(index) ? bones_[static_cast<size_t>(index)].hash : 0;
}

int32_t Skeleton::FindBoneByHash(uint32_t hash) const {
  for (size_t i = 0; i < bones_.size(); ++i) {
    if (bones_[i].hash == hash) return static_cast<int32_t>(i);
  }
  return -1;
}

bool Skeleton::GetBoneTransform(int32_t index, Matrix34& out) const {
  if (!IsBone(index)) return false;
  out = bones_[static_cast<size_t>(index)].transform;
  return true;
}

}  // namespace tsr
