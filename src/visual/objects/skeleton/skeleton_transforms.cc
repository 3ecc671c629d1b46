#include <xmmintrin.h>

#include "visual/objects/skeleton/bone_matrix.h"
#include "visual/objects/skeleton/skeleton.h"

namespace tsr {
namespace {

using skeleton_detail::PoseMatrix;

// A transform as four rows of four floats (the last lane unused): right, up, forward, position.
struct alignas(16) Rows {
  __m128 r[4];
};

// `local` placed in `parent`'s space, four floats at a time.
[[gnu::always_inline]] inline void ComposeRows(const Rows& parent, const Matrix34& local,
                                               Rows& out) {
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

[[gnu::always_inline]] inline void LoadRows(const Matrix34& m, Rows& out) {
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
[[gnu::always_inline]] inline void PoseMatricesOfFour(const BonePose* pose, uint32_t first,
                                                      float (*soa)[kMaxBones]) {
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
[[gnu::always_inline]] inline void ComposeSoa(const Rows& parent, const float (*soa)[kMaxBones],
                                              uint32_t k, Rows& out) {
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

// Writes the three used lanes of each row into the twelve floats of a Matrix34. Each four-lane
// store spills its unused lane into the next row, which the next store overwrites; the last
// row is written as two plus one floats so nothing past the matrix is touched.
[[gnu::always_inline]] inline void StoreRows(const Rows& rows, Matrix34& m) {
  float* f = &m.axes.right.x;
  _mm_storeu_ps(f, rows.r[0]);
  _mm_storeu_ps(f + 3, rows.r[1]);
  _mm_storeu_ps(f + 6, rows.r[2]);
  _mm_storel_pi(reinterpret_cast<__m64*>(f + 9), rows.r[3]);
  _mm_store_ss(f + 11, _mm_movehl_ps(rows.r[3], rows.r[3]));
}

// The whole computation, inlined into one function per instruction set below.
template <class Bone>
[[gnu::always_inline]] inline void ComposeBones(const Bone* bones, uint32_t count,
                                                const BoneOverrideBlock* block,
                                                const BonePose* pose, Matrix34* out) {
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
    const uint32_t parent = static_cast<uint32_t>(bones[k].parent);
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
}

template <class Bone>
void ComposeBonesBaseline(const Bone* bones, uint32_t count, const BoneOverrideBlock* block,
                          const BonePose* pose, Matrix34* out) {
  ComposeBones(bones, count, block, pose, out);
}

// With AVX the broadcasts of the local matrices are loads, not shuffles, which is what bounds
// the baseline chain.
template <class Bone>
__attribute__((target("avx2"))) void ComposeBonesAvx2(const Bone* bones, uint32_t count,
                                                      const BoneOverrideBlock* block,
                                                      const BonePose* pose, Matrix34* out) {
  ComposeBones(bones, count, block, pose, out);
}

}  // namespace

bool BoneIsaSupported(BoneIsa isa) {
  return isa == BoneIsa::kBaseline || __builtin_cpu_supports("avx2");
}

uint32_t Skeleton::ComputeBoneTransforms(const BoneOverrideBlock* block, const BonePose* pose,
                                         Matrix34* out) const {
  static const BoneIsa best =
      BoneIsaSupported(BoneIsa::kAvx2) ? BoneIsa::kAvx2 : BoneIsa::kBaseline;
  return ComputeBoneTransformsWith(best, block, pose, out);
}

uint32_t Skeleton::ComputeBoneTransformsWith(BoneIsa isa, const BoneOverrideBlock* block,
                                             const BonePose* pose, Matrix34* out) const {
  const auto count = static_cast<uint32_t>(bones_.size());
  if (count == 0) return 0;
  if (isa == BoneIsa::kAvx2 && BoneIsaSupported(isa)) {
    ComposeBonesAvx2(bones_.data(), count, block, pose, out);
  } else {
    ComposeBonesBaseline(bones_.data(), count, block, pose, out);
  }
  return count;
}

}  // namespace tsr
