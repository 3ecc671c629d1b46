#include "visual/objects/skeleton.h"

#include <xmmintrin.h>

namespace tsr {
namespace {

// The rotation of a unit quaternion (not normalised) with the translation, as a Matrix34.
inline void PoseMatrix(const BonePose& pose, Matrix34& out) {
  const Quaternion& q = pose.rotation;
  const float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
  const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
  const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
  const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
  out.axes.right = {1.0f - (yy + zz), xy + wz, xz - wy};
  out.axes.up = {xy - wz, 1.0f - (xx + zz), yz + wx};
  out.axes.forward = {xz + wy, yz - wx, 1.0f - (xx + yy)};
  out.position = pose.translation;
}

// `local` placed in `parent`'s space (Matrix34::Multiply(out, parent, local)), written out so
// the compiler keeps it in registers.
inline void Compose(const Matrix34& parent, const Matrix34& local, Matrix34& out) {
  const Matrix33& p = parent.axes;
  auto row = [&p](const Vector3& v) {
    return Vector3{v.x * p.right.x + v.y * p.up.x + v.z * p.forward.x,
                   v.x * p.right.y + v.y * p.up.y + v.z * p.forward.y,
                   v.x * p.right.z + v.y * p.up.z + v.z * p.forward.z};
  };
  const Vector3 right = row(local.axes.right);
  const Vector3 up = row(local.axes.up);
  const Vector3 forward = row(local.axes.forward);
  const Vector3 position = row(local.position) + parent.position;
  out.axes.right = right;
  out.axes.up = up;
  out.axes.forward = forward;
  out.position = position;
}

// A transform as four rows of four floats (the last lane unused): right, up, forward, position.
struct alignas(16) Rows {
  __m128 r[4];
};

// `local` placed in `parent`'s space, four floats at a time.
inline void ComposeRows(const Rows& parent, const Matrix34& local, Rows& out) {
  const Vector3* rows[4] = {&local.axes.right, &local.axes.up, &local.axes.forward,
                            &local.position};
  // Summed as two pairs: the bone chain waits on two additions after the products, not three.
  for (int i = 0; i < 3; ++i) {
    const __m128 xy = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(rows[i]->x), parent.r[0]),
                                 _mm_mul_ps(_mm_set1_ps(rows[i]->y), parent.r[1]));
    out.r[i] = _mm_add_ps(xy, _mm_mul_ps(_mm_set1_ps(rows[i]->z), parent.r[2]));
  }
  const __m128 xy = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(rows[3]->x), parent.r[0]),
                               _mm_mul_ps(_mm_set1_ps(rows[3]->y), parent.r[1]));
  const __m128 zp = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(rows[3]->z), parent.r[2]), parent.r[3]);
  out.r[3] = _mm_add_ps(xy, zp);
}

inline void LoadRows(const Matrix34& m, Rows& out) {
  const float* f = &m.axes.right.x;
  const __m128 a = _mm_loadu_ps(f);      // R.x R.y R.z U.x
  const __m128 b = _mm_loadu_ps(f + 4);  // U.y U.z F.x F.y
  const __m128 c = _mm_loadu_ps(f + 8);  // F.z P.x P.y P.z
  out.r[0] = a;
  out.r[1] =
      _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 3, 3)), b, _MM_SHUFFLE(2, 1, 2, 0));
  out.r[2] = _mm_shuffle_ps(b, c, _MM_SHUFFLE(0, 0, 3, 2));
  out.r[3] = _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 2, 1));
}

// The local matrices of bones [first, first + 4) from their poses, four bones at a time: element
// e of bone k lands at soa[e][k] (rows right, up, forward, position; three elements each).
inline void PoseMatricesOfFour(const BonePose* pose, uint32_t first, float (*soa)[kMaxBones]) {
  __m128 x = _mm_load_ps(&pose[first].rotation.x);
  __m128 y = _mm_load_ps(&pose[first + 1].rotation.x);
  __m128 z = _mm_load_ps(&pose[first + 2].rotation.x);
  __m128 w = _mm_load_ps(&pose[first + 3].rotation.x);
  _MM_TRANSPOSE4_PS(x, y, z, w);
  __m128 tx = _mm_load_ps(&pose[first].translation.x);
  __m128 ty = _mm_load_ps(&pose[first + 1].translation.x);
  __m128 tz = _mm_load_ps(&pose[first + 2].translation.x);
  __m128 tw = _mm_load_ps(&pose[first + 3].translation.x);
  _MM_TRANSPOSE4_PS(tx, ty, tz, tw);
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 x2 = _mm_add_ps(x, x), y2 = _mm_add_ps(y, y), z2 = _mm_add_ps(z, z);
  const __m128 xx = _mm_mul_ps(x, x2), yy = _mm_mul_ps(y, y2), zz = _mm_mul_ps(z, z2);
  const __m128 xy = _mm_mul_ps(x, y2), xz = _mm_mul_ps(x, z2), yz = _mm_mul_ps(y, z2);
  const __m128 wx = _mm_mul_ps(w, x2), wy = _mm_mul_ps(w, y2), wz = _mm_mul_ps(w, z2);
  const __m128 elements[12] = {_mm_sub_ps(one, _mm_add_ps(yy, zz)),
                               _mm_add_ps(xy, wz),
                               _mm_sub_ps(xz, wy),
                               _mm_sub_ps(xy, wz),
                               _mm_sub_ps(one, _mm_add_ps(xx, zz)),
                               _mm_add_ps(yz, wx),
                               _mm_add_ps(xz, wy),
                               _mm_sub_ps(yz, wx),
                               _mm_sub_ps(one, _mm_add_ps(xx, yy)),
                               tx,
                               ty,
                               tz};
  for (int e = 0; e < 12; ++e) _mm_storeu_ps(&soa[e][first], elements[e]);
}

// `parent` composed with the local matrix of bone k held in `soa`.
inline void ComposeSoa(const Rows& parent, const float (*soa)[kMaxBones], uint32_t k, Rows& out) {
  for (int i = 0; i < 3; ++i) {
    const __m128 xy = _mm_add_ps(_mm_mul_ps(_mm_load1_ps(&soa[3 * i][k]), parent.r[0]),
                                 _mm_mul_ps(_mm_load1_ps(&soa[3 * i + 1][k]), parent.r[1]));
    out.r[i] = _mm_add_ps(xy, _mm_mul_ps(_mm_load1_ps(&soa[3 * i + 2][k]), parent.r[2]));
  }
  const __m128 xy = _mm_add_ps(_mm_mul_ps(_mm_load1_ps(&soa[9][k]), parent.r[0]),
                               _mm_mul_ps(_mm_load1_ps(&soa[10][k]), parent.r[1]));
  const __m128 zp = _mm_add_ps(_mm_mul_ps(_mm_load1_ps(&soa[11][k]), parent.r[2]), parent.r[3]);
  out.r[3] = _mm_add_ps(xy, zp);
}

// Packs the three used lanes of each row into the twelve floats of a Matrix34.
inline void StoreRows(const Rows& rows, Matrix34& m) {
  float* f = &m.axes.right.x;
  const __m128 r = rows.r[0], u = rows.r[1], fw = rows.r[2], p = rows.r[3];
  const __m128 rz_ux = _mm_shuffle_ps(r, u, _MM_SHUFFLE(0, 0, 2, 2));
  _mm_storeu_ps(f, _mm_shuffle_ps(r, rz_ux, _MM_SHUFFLE(2, 0, 1, 0)));
  _mm_storeu_ps(f + 4, _mm_shuffle_ps(u, fw, _MM_SHUFFLE(1, 0, 2, 1)));
  const __m128 fz_px = _mm_shuffle_ps(fw, p, _MM_SHUFFLE(0, 0, 2, 2));
  _mm_storeu_ps(f + 8, _mm_shuffle_ps(fz_px, p, _MM_SHUFFLE(2, 1, 2, 0)));
}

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

bool BoneOverrideBlock::IsEmpty() const {
  for (uint32_t i = 0; i < kBoneMaskWords; ++i) {
    if (override_mask[i] != 0 || keep_mask[i] != 0) return false;
  }
  return true;
}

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
  Free();
  bones_.resize(count);
  bind_poses_.resize(count);
  inverse_bind_.assign(count, BoneMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}});
  Matrix34 identity;
  identity.SetIdentity();
  model_transforms_.assign(count, identity);
  if (count > 0) bones_[0].parent = -1;
  return true;
}

void Skeleton::Free() {
  bones_.clear();
  bind_poses_.clear();
  inverse_bind_.clear();
  model_transforms_.clear();
}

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

int32_t Skeleton::FindBoneByHash(uint32_t hash) const {
  for (size_t i = 0; i < bones_.size(); ++i) {
    if (bones_[i].hash == hash) return static_cast<int32_t>(i);
  }
  return -1;
}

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
    for (int c = 0; c < 4; ++c) {
      inverse_bind_[k].rows[0][c] = rows[c]->x;
      inverse_bind_[k].rows[1][c] = rows[c]->y;
      inverse_bind_[k].rows[2][c] = rows[c]->z;
    }
  }
}

uint32_t Skeleton::ComputeBoneTransforms(const BoneOverrideBlock* block, const BonePose* pose,
                                         Matrix34* out) const {
  const auto count = static_cast<uint32_t>(bones_.size());
  if (count == 0) return 0;
  // The local matrices first, four bones at a time (they do not depend on each other), then
  // the chain. Results stay as rows, so children read their parent without unpacking it.
  alignas(16) float locals[12][kMaxBones];
  const uint32_t whole = count & ~3u;
  for (uint32_t k = 0; k < whole; k += 4) PoseMatricesOfFour(pose, k, locals);
  for (uint32_t k = whole; k < count; ++k) {
    Matrix34 local;
    PoseMatrix(pose[k], local);
    const Vector3* rows[4] = {&local.axes.right, &local.axes.up, &local.axes.forward,
                              &local.position};
    for (int i = 0; i < 4; ++i) {
      locals[3 * i][k] = rows[i]->x;
      locals[3 * i + 1][k] = rows[i]->y;
      locals[3 * i + 2][k] = rows[i]->z;
    }
  }
  Rows scratch[kMaxBones];
  const Rows identity = {{_mm_setr_ps(1, 0, 0, 0), _mm_setr_ps(0, 1, 0, 0), _mm_setr_ps(0, 0, 1, 0),
                          _mm_setr_ps(0, 0, 0, 1)}};
  ComposeSoa(identity, locals, 0, scratch[0]);
  StoreRows(scratch[0], out[0]);
  const bool masked = block != nullptr && !block->IsEmpty();
  // The bone just computed stays in registers: most bones follow their parent directly.
  Rows running = scratch[0];
  for (uint32_t k = 1; k < count; ++k) {
    if (masked && BoneOverrideBlock::Test(block->keep_mask, k)) {
      LoadRows(out[k], scratch[k]);  // kept as it is; its children read it
      running = scratch[k];
      continue;
    }
    const uint32_t parent = static_cast<uint32_t>(bones_[k].parent);
    Rows result;
    if (parent == k - 1) {
      ComposeSoa(running, locals, k, result);
    } else {
      ComposeSoa(scratch[parent], locals, k, result);
    }
    if (masked && block->overrides != nullptr && BoneOverrideBlock::Test(block->override_mask, k)) {
      const Rows composed = result;
      ComposeRows(composed, block->overrides[k], result);
    }
    scratch[k] = result;
    running = result;
    StoreRows(result, out[k]);
  }
  return count;
}

}  // namespace tsr
