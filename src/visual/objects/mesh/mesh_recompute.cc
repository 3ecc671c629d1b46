#include "visual/objects/mesh/mesh_recompute.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "visual/model/triangle_texture.h"
#include "visual/model/xob_format.h"

namespace tsr {
namespace {

// Sums per vertex, kept as four floats (the fourth is 0) so they add in one instruction.
struct Lanes {
  __m128 value;
};
using VectorSums = std::vector<Lanes>;

__m128 LoadXYZ(const MeshPosition& p) {
  const __m128 xyz_mask = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  return _mm_and_ps(_mm_loadu_ps(&p.x), xyz_mask);
}

// x * x + y * y + z * z in lane 0, added in that order.
__m128 LengthSq(__m128 v) {
  const __m128 sq = _mm_mul_ps(v, v);
  const __m128 xy = _mm_add_ss(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(1, 1, 1, 1)));
  return _mm_add_ss(xy, _mm_movehl_ps(sq, sq));
}

__m128 Cross(__m128 a, __m128 b) {
  const __m128 a_yzx = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
  const __m128 b_yzx = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
  const __m128 c = _mm_sub_ps(_mm_mul_ps(a, b_yzx), _mm_mul_ps(a_yzx, b));
  return _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 0, 2, 1));
}

// The engine's normalisation (FastInvSqrt): small vectors stay as they are.
__m128 FastNormalize(__m128 v) {
  const __m128 sq = LengthSq(v);
  if (_mm_cvtss_f32(sq) <= kSmallLengthSq) return v;
  const __m128 estimate = _mm_rsqrt_ss(sq);
  const __m128 refined =
      _mm_mul_ss(_mm_mul_ss(_mm_set_ss(0.5f), estimate),
                 _mm_sub_ss(_mm_set_ss(3.0f), _mm_mul_ss(_mm_mul_ss(sq, estimate), estimate)));
  return _mm_mul_ps(v, _mm_shuffle_ps(refined, refined, 0));
}

// Normalised by the exact length, so that a normal along an axis packs to that axis exactly.
__m128 ExactNormalize(__m128 v) {
  const __m128 sq = LengthSq(v);
  if (_mm_cvtss_f32(sq) <= kSmallLengthSq) return v;
  const __m128 length = _mm_sqrt_ss(sq);
  return _mm_div_ps(v, _mm_shuffle_ps(length, length, 0));
}

// The file's vector packing of a vector in [-1, 1] (XobPackVector). NaN, which scripts can
// make of positions, packs as -1 instead of converting to an undefined integer.
uint32_t PackVector(__m128 v) {
  v = _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-1.0f)), _mm_set1_ps(1.0f));
  v = _mm_mul_ps(_mm_add_ps(v, _mm_set1_ps(1.0f)), _mm_set_ps(0, 511.0f, 1023.0f, 1023.0f));
  alignas(16) int32_t fields[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(fields), _mm_cvttps_epi32(v));
  return static_cast<uint32_t>(fields[0]) << 21 | static_cast<uint32_t>(fields[1]) << 10 |
         static_cast<uint32_t>(fields[2]);
}

void Add(VectorSums& sums, uint32_t v, __m128 value) {
  sums[v].value = _mm_add_ps(sums[v].value, value);
}

struct TexelDensity {
  float density;
  float area;
};

// The density at which the areas, summed from the largest density down, first reach `share`
// of their total (the smallest density when they never do). Equal densities count as one.
// A weighted selection: each round splits the candidates at their middle density and keeps the
// half the answer lies in, so the work is linear where sorting would not be.
float DensityAtAreaShare(std::vector<TexelDensity>& items, float share) {
  float total = 0.0f;
  for (const TexelDensity& item : items) total += item.area;
  const float threshold = share * total;
  auto denser = [](const TexelDensity& a, const TexelDensity& b) { return a.density > b.density; };
  size_t lo = 0;
  size_t hi = items.size();
  // The area of everything denser than items[lo .. hi).
  float above = 0.0f;
  while (hi - lo > 1) {
    const size_t mid = lo + (hi - lo) / 2;
    std::nth_element(items.begin() + static_cast<ptrdiff_t>(lo),
                     items.begin() + static_cast<ptrdiff_t>(mid),
                     items.begin() + static_cast<ptrdiff_t>(hi), denser);
    float upper = above;
    for (size_t i = lo; i < mid; ++i) upper += items[i].area;
    if (upper >= threshold) {
      hi = mid;
    } else {
      above = upper;
      lo = mid;
    }
  }
  // items[lo] is where the sum reaches the threshold, or the least dense when it never does;
  // an equal density further down the order is the same answer.
  return items[lo].density;
}

Vector2 DecodeUV(const MeshUV& uv, const MeshUVRange& range) {
  return {
      range.min_u + (static_cast<float>(uv.u) + 32767.0f) * (range.max_u - range.min_u) / 65534.0f,
      range.min_v + (static_cast<float>(uv.v) + 32767.0f) * (range.max_v - range.min_v) / 65534.0f};
}

Vector3 ToVector3(const MeshPosition& p) {
  return {p.x, p.y, p.z};
}

}  // namespace

float TriangleArea(const Vector3& a, const Vector3& b, const Vector3& c) {
  const Vector3 cross = Cross(c - a, b - a);
  const float sq = tsr::LengthSq(cross);
  return sq > FLT_MIN ? std::sqrt(sq) * 0.5f : 0.0f;
}

void RecomputeNormals(MeshLOD& lod, uint32_t g) {
  if (g >= lod.GetGeomCount() || (lod.GetGeom(g).attribute_flags & kXobNormals) == 0) return;
  const MeshGeometry& geom = lod.GetGeom(g);
  VectorSums sums;
  {
    const MeshLock<uint16_t> index_lock = lod.LockIndices(g, 0, geom.triangle_count * 3);
    const MeshLock<MeshPosition> position_lock = lod.LockPositions(g);
    const std::span<const uint16_t> indices = index_lock.data();
    const std::span<const MeshPosition> positions = position_lock.data();
    const size_t count = positions.size();
    sums.assign(count, Lanes{_mm_setzero_ps()});
    for (size_t k = 0; k + 2 < indices.size(); k += 3) {
      const uint32_t i0 = indices[k], i1 = indices[k + 1], i2 = indices[k + 2];
      if (i0 >= count || i1 >= count || i2 >= count) continue;
      const __m128 p1 = LoadXYZ(positions[i1]);
      const __m128 face = FastNormalize(
          Cross(_mm_sub_ps(LoadXYZ(positions[i2]), p1), _mm_sub_ps(LoadXYZ(positions[i0]), p1)));
      Add(sums, i0, face);
      Add(sums, i1, face);
      Add(sums, i2, face);
    }
  }
  const MeshLock<uint32_t> normal_lock = lod.LockNormals(g, 0, false);
  const std::span<uint32_t> normals = normal_lock.data();
  const size_t written = std::min(normals.size(), sums.size());
  for (size_t v = 0; v < written; ++v) normals[v] = PackVector(ExactNormalize(sums[v].value));
}

void RecomputeTangents(MeshLOD& lod, uint32_t g) {
  if (g >= lod.GetGeomCount() || (lod.GetGeom(g).attribute_flags & kXobRenderVertices) == 0) {
    return;
  }
  MeshGeometry& geom = lod.Geoms()[g];
  const bool built = (geom.flags & kGeomBuiltAtRunTime) != 0;
  const uint32_t index_count = geom.triangle_count * 3;
  const MeshLock<uint16_t> index_lock =
      built ? lod.LockIndices(g, 0, index_count) : lod.LockVertexTriangles(g, 0, index_count);
  const MeshLock<MeshPosition> position_lock = lod.LockPositions(g);
  const MeshLock<MeshUV> uv_lock = lod.LockUVs(g);
  const MeshLock<uint32_t> vertex_lock = lod.LockRenderVertices(g, 0, false);
  const std::span<const uint16_t> indices = index_lock.data();
  const std::span<const MeshPosition> positions = position_lock.data();
  const std::span<const MeshUV> uvs = uv_lock.data();
  const std::span<uint32_t> vertices = vertex_lock.data();
  const uint32_t words = geom.render_vertex_words;
  const uint32_t uv_stride = geom.uv_set_count;
  if (words < 3 || uv_stride == 0) return;
  const size_t vertex_count = std::min<size_t>(geom.render_vertex_count, vertices.size() / words);
  const MeshUVRange range = geom.uv_ranges[0];

  // Two sums per render vertex: along -dP/dv, then along -dP/du.
  VectorSums sums(vertex_count * 2, Lanes{_mm_setzero_ps()});
  std::vector<TexelDensity> densities;
  densities.reserve(indices.size() / 3);
  auto position_of = [&](uint32_t vertex) {
    return built ? vertex : vertices[size_t{vertex} * words];
  };
  for (size_t k = 0; k + 2 < indices.size(); k += 3) {
    const uint32_t r[3] = {indices[k], indices[k + 1], indices[k + 2]};
    if (r[0] >= vertex_count || r[1] >= vertex_count || r[2] >= vertex_count) continue;
    const uint32_t p[3] = {position_of(r[0]), position_of(r[1]), position_of(r[2])};
    const size_t last = std::max({p[0], p[1], p[2]});
    if (last >= positions.size() || last * uv_stride >= uvs.size()) continue;
    const float area = TriangleArea(ToVector3(positions[p[0]]), ToVector3(positions[p[1]]),
                                    ToVector3(positions[p[2]]));
    if (area == 0.0f) continue;
    const Vector2 t0 = DecodeUV(uvs[p[0] * uv_stride], range);
    const Vector2 t1 = DecodeUV(uvs[p[1] * uv_stride], range);
    const Vector2 t2 = DecodeUV(uvs[p[2] * uv_stride], range);
    __m128 gradients[2];
    TriangleTextureGradients(LoadXYZ(positions[p[0]]), LoadXYZ(positions[p[1]]),
                             LoadXYZ(positions[p[2]]), t0, t1, t2, gradients);
    for (uint32_t corner : r) {
      Add(sums, corner * 2, gradients[0]);
      Add(sums, corner * 2 + 1, gradients[1]);
    }
    const float uv_area =
        0.5f * std::fabs((t0.x - t1.x) * (t2.y - t1.y) - (t0.y - t1.y) * (t2.x - t1.x));
    if (uv_area != 0.0f) densities.push_back({1000.0f / uv_area * area, area});
  }
  for (size_t v = 0; v < vertex_count; ++v) {
    uint32_t* vertex = &vertices[v * words];
    vertex[1] = PackVector(FastNormalize(sums[v * 2].value));
    vertex[2] = PackVector(FastNormalize(sums[v * 2 + 1].value));
  }
  if (!densities.empty()) geom.uv_scales[0] = 0.001f * DensityAtAreaShare(densities, 0.06f);
  for (uint32_t set = 1; set < std::size(geom.uv_scales); ++set) geom.uv_scales[set] = 1.0f;
}

const Aabb& GeometryBounds(MeshGeometry& geom) {
  if ((geom.flags & kGeomBoundsOutOfDate) == 0) return geom.bounds;
  geom.flags &= static_cast<uint16_t>(~kGeomBoundsOutOfDate);
  Aabb box{{0, 0, 0}, {0, 0, 0}};
  if (!geom.positions.empty()) {
    const MeshPosition& first = geom.positions[0];
    box = {{first.x, first.y, first.z}, {first.x, first.y, first.z}};
    for (const MeshPosition& p : geom.positions) {
      box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
      box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
    }
  }
  for (float Vector3::*axis : {&Vector3::x, &Vector3::y, &Vector3::z}) {
    if (box.max.*axis - box.min.*axis == 0.0f) {
      box.min.*axis -= 0.001f;
      box.max.*axis += 0.001f;
    }
  }
  geom.bounds = box;
  return geom.bounds;
}

}  // namespace tsr
