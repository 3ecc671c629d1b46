#pragma once
// Skeleton: the bones of an animated visual object, in index order. A bone is found by its
// exact name; its hash (of the name) is the pivot id that components and entities use to ask
// for its transform.
//
//   Skeleton skeleton;
//   skeleton.AddBone("spine", identity);
//   int32_t bone = skeleton.FindBoneName("spine");  // 0

#include <cstdint>
#include <string>
#include <vector>

#include "system/math/math_types.h"

namespace tsr {

class Skeleton {
 public:
  // Appends a bone with its model-space transform and returns its index.
  int32_t AddBone(const char* name, const Matrix34& model_transform);

  int32_t GetBoneCount() const { return static_cast<int32_t>(bones_.size()); }
  // The index of the first bone of that name, or -1 (also for a null name).
  int32_t FindBoneName(const char* name) const;
  // The name hash of bone `index` (text hash h = h * 37 + c); 0 when there is no such bone.
  uint32_t GetBoneHash(int32_t index) const;
  // The index of the first bone whose hash is `hash`, or -1.
  int32_t FindBoneByHash(uint32_t hash) const;
  // The model-space transform of bone `index`; false when there is no such bone.
  bool GetBoneTransform(int32_t index, Matrix34& out) const;

 private:
  struct Bone {
    std::string name;
    uint32_t hash;
    Matrix34 transform;
  };
  bool IsBone(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < bones_.size();
  }

  std::vector<Bone> bones_;
};

}  // namespace tsr
