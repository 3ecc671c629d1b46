#include "visual/objects/mesh/draw/mesh_skinning.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "visual/objects/mesh/mesh_object.h"

namespace tsr {
namespace {

// A transform as four columns (the images of the x, y and z axes, then the translation), each
// with a zero fourth lane: a point is c[0] x + c[1] y + c[2] z + c[3], three multiplies and three
// additions four lanes wide.
struct alignas(16) Columns {
  __m128 c[4];
};
static_assert(sizeof(Columns) == 64);

Columns ColumnsOf(const BoneMatrix& m) {
  __m128 r0 = _mm_load_ps(m.rows[0]);
  __m128 r1 = _mm_load_ps(m.rows[1]);
  __m128 r2 = _mm_load_ps(m.rows[2]);
  __m128 r3 = _mm_setzero_ps();
  _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
  return {{r0, r1, r2, r3}};
}

// The weights of a record for `count` weights per vertex: with four, the fourth is what the
// stored three leave.
void RecordWeights(const MeshSkinWeight& record, uint32_t count, float (&out)[4]) {
  out[0] = record.weights[0];
  out[1] = record.weights[1];
  out[2] = record.weights[2];
  out[3] = 1.0f - (record.weights[0] + record.weights[1] + record.weights[2]);
  if (count == 1) out[0] = 1.0f;  // one weight per vertex: bone 0 alone, whatever is stored
}

Columns Blend(const MeshSkinWeight& record, uint32_t count, const Columns* bones) {
  float weights[4];
  RecordWeights(record, count, weights);
  Columns out;
  const __m128 w0 = _mm_set1_ps(weights[0]);
  const Columns& first = bones[record.bones[0]];
  for (int c = 0; c < 4; ++c) out.c[c] = _mm_mul_ps(w0, first.c[c]);
  for (uint32_t k = 1; k < count; ++k) {
    const __m128 w = _mm_set1_ps(weights[k]);
    const Columns& bone = bones[record.bones[k]];
    for (int c = 0; c < 4; ++c) out.c[c] = _mm_add_ps(out.c[c], _mm_mul_ps(w, bone.c[c]));
  }
  return out;
}

// Whether every record's first `count` bones are in a bone list of `bone_count` entries.
bool RecordsNameListedBones(std::span<const MeshSkinWeight> records, uint32_t count,
                            uint32_t bone_count) {
  uint32_t outside = 0;
  for (const MeshSkinWeight& record : records) {
    for (uint32_t k = 0; k < count; ++k) outside |= record.bones[k] >= bone_count ? 1u : 0u;
  }
  return outside == 0;
}

// Each position through its record's blended transform; false at the first position that names
// no record when `kChecked`.
template <bool kChecked>
bool PosePositions(std::span<const MeshPosition> positions, const Columns* blended,
                   uint32_t record_count, MeshPosition* out) {
  // Keeps the source's w (the record index) in the fourth lane.
  const __m128 w_lane = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1));
  for (size_t v = 0; v < positions.size(); ++v) {
    const uint32_t record = SkinRecordIndex(positions[v]);
    if constexpr (kChecked) {
      if (record >= record_count) return false;
    }
    const Columns& m = blended[record];
    const __m128 p = _mm_loadu_ps(&positions[v].x);
    const __m128 x = _mm_shuffle_ps(p, p, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 y = _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 z = _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128 xy = _mm_add_ps(_mm_mul_ps(m.c[0], x), _mm_mul_ps(m.c[1], y));
    const __m128 zt = _mm_add_ps(_mm_mul_ps(m.c[2], z), _mm_add_ps(m.c[3], _mm_and_ps(p, w_lane)));
    _mm_storeu_ps(&out[v].x, _mm_add_ps(xy, zt));
  }
  return true;
}

uint32_t SkinGeometry(const MeshGeometry& geom, const MeshGeometry& data,
                      std::span<const BoneMatrix> transforms, std::span<MeshPosition> out,
                      bool checked) {
  const uint32_t vertex_count = geom.vertex_count;
  const uint32_t bone_count = static_cast<uint32_t>(geom.skin_bones.size());
  const uint32_t record_count = static_cast<uint32_t>(data.skin_weights.size());
  const uint32_t weights = SkinInfluencesUsed(geom.max_influences);
  if (vertex_count == 0 || data.positions.size() < vertex_count || out.size() < vertex_count ||
      record_count == 0 || bone_count == 0 || transforms.size() < bone_count) {
    return 0;
  }
  // Files are checked when they load; what scripts built is checked here.
  if (checked && !RecordsNameListedBones(data.skin_weights, weights, bone_count)) return 0;

  std::vector<Columns> bones(bone_count);
  for (uint32_t b = 0; b < bone_count; ++b) bones[b] = ColumnsOf(transforms[b]);

  Columns stack_blended[kStackBlendedSkinRecords];
  std::vector<Columns> heap_blended;
  Columns* blended = stack_blended;
  if (record_count > kStackBlendedSkinRecords) {
    heap_blended.resize(record_count);
    blended = heap_blended.data();
  }
  for (uint32_t r = 0; r < record_count; ++r) {
    blended[r] = Blend(data.skin_weights[r], weights, bones.data());
  }

  const std::span<const MeshPosition> positions(data.positions.data(), vertex_count);
  const bool posed = checked ? PosePositions<true>(positions, blended, record_count, out.data())
                             : PosePositions<false>(positions, blended, record_count, out.data());
  return posed ? vertex_count : 0;
}

}  // namespace

BoneMatrix BoneAfterInverseBind(const Matrix34& bone, const BoneMatrix& inverse_bind) {
  const Vector3* columns[4] = {&bone.axes.right, &bone.axes.up, &bone.axes.forward, &bone.position};
  BoneMatrix out;
  for (int i = 0; i < 3; ++i) {
    const float b[4] = {(&columns[0]->x)[i], (&columns[1]->x)[i], (&columns[2]->x)[i],
                        (&columns[3]->x)[i]};
    for (int j = 0; j < 4; ++j) {
      out.rows[i][j] = b[0] * inverse_bind.rows[0][j] + b[1] * inverse_bind.rows[1][j] +
                       b[2] * inverse_bind.rows[2][j];
    }
    out.rows[i][3] += b[3];
  }
  return out;
}

uint32_t SkinRecordIndex(const MeshPosition& position) {
  uint32_t record;
  std::memcpy(&record, &position.w, sizeof record);
  return record;
}

bool MeshObject::ComputeSkinningTransforms(const MeshGeometry& geom,
                                           std::span<const Matrix34> bone_transforms,
                                           std::span<BoneMatrix> out) const {
  if (skeleton_ == nullptr || out.size() < geom.skin_bones.size()) return false;
  const size_t bone_count =
      std::min<size_t>(static_cast<size_t>(skeleton_->GetBoneCount()), bone_transforms.size());
  for (uint16_t bone : geom.skin_bones) {
    if (bone >= bone_count) return false;
  }
  const BoneMatrix* inverse_bind = skeleton_->GetInverseBindMatrices();
  for (size_t i = 0; i < geom.skin_bones.size(); ++i) {
    const uint16_t bone = geom.skin_bones[i];
    out[i] = BoneAfterInverseBind(bone_transforms[bone], inverse_bind[bone]);
  }
  return true;
}

uint32_t MeshObject::ComputeSkinnedPositions(MeshLOD& lod, uint32_t g,
                                             std::span<const BoneMatrix> transforms,
                                             std::span<MeshPosition> out) const {
  if (g >= lod.GetGeomCount() || !lod.TryLockData()) return 0;
  const uint32_t written =
      SkinGeometry(lod.GetGeom(g), lod.DataOf(g), transforms, out, (flags_ & kMeshFlagCustom) != 0);
  lod.UnlockData();
  return written;
}

}  // namespace tsr
