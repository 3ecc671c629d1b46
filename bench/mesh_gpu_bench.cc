// Packing 10^6 render vertices (normals, one UV set, skinned) into the GPU's two vertex streams:
// FillVertexStream against the same streams packed with meshoptimizer's quantisation helpers.
// Recomputing the normals and the tangent frames of 10^6 triangles against plain scalar loops
// of the same sums (the reference tangent pass collects its densities and sorts them once).

#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "system/math/math_types.h"
#include "visual/model/xob_format.h"
#include "visual/objects/mesh/draw/mesh_upload.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/mesh/mesh_recompute.h"

namespace {

using namespace tsr;

// The load is split over several geometries because a triangle's indices are 16 bits wide: one
// geometry can address at most 65536 vertices.
constexpr uint32_t kGeometries = 16;
// 16 x 62500 = 10^6 render vertices.
constexpr uint32_t kVerticesPerGeometry = 62500;
// Grids of 250 x 125 cells: 16 x 62500 = 10^6 triangles.
constexpr uint32_t kCellsX = 250;
// Each cell gives two triangles, hence 62500 per geometry. The corners number 251 x 126 = 31626,
// which fits 16-bit indices; a finer grid must stay within 65536 corners.
constexpr uint32_t kCellsZ = 125;
// Far fewer records than vertices, so about 15 vertices share one and the lookups jump around the
// weight array.
constexpr uint32_t kSkinRecords = 4096;

// InitLODGeoms takes one count per geometry, and the geometries here are equally large.
std::vector<uint32_t> Repeat(uint32_t value) {
  return std::vector<uint32_t>(kGeometries, value);
}

// Skinned geometries of random positions, normals, UVs, frames and skin weights.
MeshObject& VertexMesh() {
  // Built on first use and kept for the life of the process, so the building is not timed and both
  // vertex stream benchmarks read identical data.
  static MeshObject* mesh = [] {
    auto* made = new MeshObject;
    const uint32_t geoms[] = {kGeometries};
    made->AllocateLODs(geoms, 1, 4, 0);
    made->InitLODGeoms(0, Repeat(kVerticesPerGeometry), Repeat(0), Repeat(kSkinRecords), Repeat(4),
                       {}, nullptr);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (MeshGeometry& g : made->GetLOD(0)->Geoms()) {
      for (uint32_t v = 0; v < kVerticesPerGeometry; ++v) {
        const uint32_t record = random() % kSkinRecords;
        float w;
        // The record index travels in the position's w as raw bits, not as a number: record 1
        // becomes a tiny denormal, not 1.0. It must be read back with the same memcpy, and
        // arithmetic on w would destroy it.
        std::memcpy(&w, &record, 4);
        g.positions[v] = {unit(random) * 10, unit(random) * 10, unit(random) * 10, w};
        g.packed_normals[v] = XobPackVector(unit(random), unit(random), unit(random));
        g.uvs[v] = {static_cast<int16_t>(random()), static_cast<int16_t>(random())};
        // A render vertex takes three words. Words 1 and 2 are packed frame vectors, filled here;
        // word 0 is the index of the position it uses and stays as InitLODGeoms left it.
        g.render_vertices[v * 3 + 1] = XobPackVector(unit(random), unit(random), unit(random));
        g.render_vertices[v * 3 + 2] = XobPackVector(unit(random), unit(random), unit(random));
      }
      for (MeshSkinWeight& s : g.skin_weights) {
        // Each of a and b falls between 0 and 0.5, so the third weight, 1 - a - b, cannot go
        // negative and the three sum to 1. Draws of 0 and 0.6 give 0.25, 0.4 and 0.35.
        const float a = (unit(random) + 1) / 4, b = (unit(random) + 1) / 4;
        s = {{static_cast<uint8_t>(random() % 4), static_cast<uint8_t>(random() % 4), 0, 0},
             {a, b, 1 - a - b}};
      }
    }
    return made;
  }();
  return *mesh;
}

// Jittered grids with jittered UVs, so that normals, frames and densities all differ.
MeshObject& TriangleMesh() {
  static MeshObject* mesh = [] {
    // A row of n cells has n + 1 corners. Vertex numbers are z * kSideX + x, so kSideX is also the
    // step from a corner to the one in the next row.
    constexpr uint32_t kSideX = kCellsX + 1;
    constexpr uint32_t kSideZ = kCellsZ + 1;
    auto* made = new MeshObject;
    const uint32_t geoms[] = {kGeometries};
    made->AllocateLODs(geoms, 1, 0, 0);
    const MeshUVRange range{0, 0, 1, 1};
    made->InitLODGeoms(0, Repeat(kSideX * kSideZ), Repeat(kCellsX * kCellsZ * 6), {}, {}, {},
                       &range);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
    for (MeshGeometry& g : made->GetLOD(0)->Geoms()) {
      for (uint32_t z = 0; z < kSideZ; ++z) {
        for (uint32_t x = 0; x < kSideX; ++x) {
          const uint32_t v = z * kSideX + x;
          // Corners are one unit apart and move by at most 0.3, so neighbours along a row or
          // column keep a gap of about 0.4 or more and cannot change places.
          g.positions[v] = {x + jitter(random), jitter(random), z + jitter(random), 0};
          const float u = (x + jitter(random)) / kSideX, t = (z + jitter(random)) / kSideZ;
          g.uvs[v] = {static_cast<int16_t>(u * 65534 - 32767),
                      static_cast<int16_t>(t * 65534 - 32767)};
        }
      }
      uint16_t* out = g.indices.data();
      for (uint32_t z = 0; z < kCellsZ; ++z) {
        for (uint32_t x = 0; x < kCellsX; ++x) {
          const auto a = static_cast<uint16_t>(z * kSideX + x);
          // Two triangles that share the cell's diagonal and have the same winding. For a = 0 they
          // are 0, 251, 1 and 1, 251, 252. Turning one of them round would make its face normal
          // cancel its neighbour's in the sums.
          const uint16_t cell[6] = {a,
                                    static_cast<uint16_t>(a + kSideX),
                                    static_cast<uint16_t>(a + 1),
                                    static_cast<uint16_t>(a + 1),
                                    static_cast<uint16_t>(a + kSideX),
                                    static_cast<uint16_t>(a + kSideX + 1)};
          std::memcpy(out, cell, sizeof cell);
          out += 6;
        }
      }
    }
    return made;
  }();
  return *mesh;
}

// --- Vertex streams ---

void BM_FillVertexStream(benchmark::State& state) {
  MeshLOD& lod = *VertexMesh().GetLOD(0);
  std::vector<uint8_t> buffer(VertexStreamBytes(lod, 0) + VertexStreamBytes(lod, 1));
  for (auto _ : state) {
    // The first call returns the end of stream 0, which is where stream 1 begins, so the order of
    // the calls matters. The buffer is sized for the two streams together, and the third argument
    // stays the buffer's start in both.
    uint8_t* end = FillVertexStream(lod, buffer.data(), buffer.data(), 0);
    end = FillVertexStream(lod, end, buffer.data(), 1);
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kGeometries * kVerticesPerGeometry);
}
BENCHMARK(BM_FillVertexStream)->Unit(benchmark::kMillisecond);

// A file-packed vector as the GPU's three 10-bit fields, each component quantised by meshopt.
uint32_t MeshoptVector(uint32_t file_word) {
  float x, y, z;
  XobUnpackVector(file_word, x, y, z);
  // Each component is mapped from -1..1 to 0..1 and then to 0..1023, so -1 gives 0, 0 gives 512
  // and 1 gives 1023. The z field ends up in the highest bits and x in the lowest.
  return uint32_t(meshopt_quantizeUnorm((z + 1) * 0.5f, 10)) << 20 |
         uint32_t(meshopt_quantizeUnorm((y + 1) * 0.5f, 10)) << 10 |
         uint32_t(meshopt_quantizeUnorm((x + 1) * 0.5f, 10));
}

void BM_MeshoptQuantizeStreams(benchmark::State& state) {
  MeshLOD& lod = *VertexMesh().GetLOD(0);
  std::vector<uint8_t> buffer(VertexStreamBytes(lod, 0) + VertexStreamBytes(lod, 1));
  for (auto _ : state) {
    uint8_t* out = buffer.data();
    // Stream 0 is written for the whole LOD before stream 1 starts, as in BM_FillVertexStream. A
    // vertex takes 28 bytes in the first and 8 in the second.
    for (int stream = 0; stream < 2; ++stream) {
      for (const MeshGeometry& g : lod.Geoms()) {
        const uint32_t* vertex = g.render_vertices.data();
        for (uint32_t v = 0; v < g.render_vertex_count; ++v, vertex += 3) {
          const uint32_t p = vertex[0];
          uint32_t words[7];
          if (stream == 0) {
            const MeshPosition& position = g.positions[p];
            // Twelve bytes cover x, y and z only. The w is left out because it carries the skin
            // record index, which is fetched separately below.
            std::memcpy(words, &position, 12);
            words[3] = MeshoptVector(g.packed_normals[p]);
            std::memcpy(&words[4], &g.uvs[p], 4);
            uint32_t record;
            std::memcpy(&record, &position.w, 4);
            const MeshSkinWeight& s = g.skin_weights[record];
            // Three weights share one word, the first in the highest field; the four bone indices
            // follow as a word of their own.
            words[5] = uint32_t(meshopt_quantizeUnorm(s.weights[0], 10)) << 20 |
                       uint32_t(meshopt_quantizeUnorm(s.weights[1], 10)) << 10 |
                       uint32_t(meshopt_quantizeUnorm(s.weights[2], 10));
            std::memcpy(&words[6], s.bones, 4);
            std::memcpy(out, words, 28);
            out += 28;
          } else {
            // The order is reversed on purpose of layout: the vertex's third word goes out first
            // and its second word after it.
            words[0] = MeshoptVector(vertex[2]);
            words[1] = MeshoptVector(vertex[1]);
            std::memcpy(out, words, 8);
            out += 8;
          }
        }
      }
    }
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kGeometries * kVerticesPerGeometry);
}
BENCHMARK(BM_MeshoptQuantizeStreams)->Unit(benchmark::kMillisecond);

// --- Normals ---

Vector3 At(const MeshGeometry& g, uint32_t i) {
  return {g.positions[i].x, g.positions[i].y, g.positions[i].z};
}

void BM_RecomputeNormals(benchmark::State& state) {
  MeshLOD& lod = *TriangleMesh().GetLOD(0);
  for (auto _ : state) {
    for (uint32_t g = 0; g < kGeometries; ++g) RecomputeNormals(lod, g);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kGeometries * kCellsX * kCellsZ * 2);
}
BENCHMARK(BM_RecomputeNormals)->Unit(benchmark::kMillisecond);

void BM_ReferenceNormals(benchmark::State& state) {
  MeshLOD& lod = *TriangleMesh().GetLOD(0);
  // Kept outside the loop so that its storage is reused. The sums are allocated per geometry
  // inside it, and that cost is timed.
  std::vector<uint32_t> out;
  for (auto _ : state) {
    for (const MeshGeometry& g : lod.Geoms()) {
      const uint32_t n = g.vertex_count;
      std::vector<Vector3> sums(n, Vector3{0, 0, 0});
      for (size_t k = 0; k + 2 < g.indices.size(); k += 3) {
        const uint32_t i0 = g.indices[k], i1 = g.indices[k + 1], i2 = g.indices[k + 2];
        // A triangle with an index beyond the vertex count is left out whole, so the sums are not
        // written out of bounds.
        if (i0 >= n || i1 >= n || i2 >= n) continue;
        const Vector3 p1 = At(g, i1);
        Vector3 face = Cross(At(g, i2) - p1, At(g, i0) - p1);
        // Normalising before adding gives each face the same weight at a vertex, whatever its
        // area.
        face.Normalize();
        for (uint32_t i : {i0, i1, i2}) sums[i] = sums[i] + face;
      }
      out.resize(n);
      for (uint32_t v = 0; v < n; ++v) {
        Vector3 s = sums[v];
        const float sq = LengthSq(s);
        // A sum that is nearly zero, as for a vertex without triangles, is packed unscaled; this
        // avoids dividing by zero.
        if (sq > kSmallLengthSq) s = s * (1.0f / std::sqrt(sq));
        out[v] = XobPackVector(s.x, s.y, s.z);
      }
      benchmark::DoNotOptimize(out.data());
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kGeometries * kCellsX * kCellsZ * 2);
}
BENCHMARK(BM_ReferenceNormals)->Unit(benchmark::kMillisecond);

// --- Tangent frames ---

void BM_RecomputeTangents(benchmark::State& state) {
  MeshLOD& lod = *TriangleMesh().GetLOD(0);
  for (auto _ : state) {
    for (uint32_t g = 0; g < kGeometries; ++g) RecomputeTangents(lod, g);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kGeometries * kCellsX * kCellsZ * 2);
}
BENCHMARK(BM_RecomputeTangents)->Unit(benchmark::kMillisecond);

// An approximate 1 / sqrt(x): a first guess made from the float's bits, then one Newton step. For
// 4 it gives about 0.4992. For 0 it gives a large finite number rather than infinity, which the
// degenerate case in BM_ReferenceTangents relies on.
float ReferenceInvSqrt(float x) {
  int32_t bits;
  std::memcpy(&bits, &x, 4);
  bits = 0x5F3759DF - (bits >> 1);
  float y;
  std::memcpy(&y, &bits, 4);
  return y * (1.5f - 0.5f * x * y * y);
}

// Half the length of the cross product of two edges: legs of 3 and 4 at a right angle give
// sqrt(144) / 2 = 6. Slivers whose squared length is at or below the bound return exactly 0, so
// the caller can test for equality.
float ReferenceArea(const Vector3& a, const Vector3& b, const Vector3& c) {
  const float sq = LengthSq(Cross(c - a, b - a));
  return sq > 1.17549435e-38f ? std::sqrt(sq) * 0.5f : 0.0f;
}

void BM_ReferenceTangents(benchmark::State& state) {
  MeshLOD& lod = *TriangleMesh().GetLOD(0);
  std::vector<uint32_t> out;
  for (auto _ : state) {
    for (const MeshGeometry& g : lod.Geoms()) {
      const uint32_t n = g.vertex_count;
      const MeshUVRange r = g.uv_ranges[0];
      std::vector<Vector3> first(n, Vector3{0, 0, 0}), second(n, Vector3{0, 0, 0});
      std::vector<std::pair<float, float>> densities;
      // Turns stored 16-bit UVs back into the geometry's range: -32767 gives the minimum, 0 the
      // middle and 32767 the maximum.
      auto uv = [&](uint32_t i) {
        return Vector2{r.min_u + (g.uvs[i].u + 32767.0f) * (r.max_u - r.min_u) / 65534.0f,
                       r.min_v + (g.uvs[i].v + 32767.0f) * (r.max_v - r.min_v) / 65534.0f};
      };
      for (size_t k = 0; k + 2 < g.indices.size(); k += 3) {
        const uint32_t i[3] = {g.indices[k], g.indices[k + 1], g.indices[k + 2]};
        if (i[0] >= n || i[1] >= n || i[2] >= n) continue;
        const Vector3 p0 = At(g, i[0]), p1 = At(g, i[1]), p2 = At(g, i[2]);
        const float area = ReferenceArea(p0, p1, p2);
        // A triangle without area adds neither to the frames nor to the densities.
        if (area == 0.0f) continue;
        const Vector2 t0 = uv(i[0]), t1 = uv(i[1]), t2 = uv(i[2]);
        const Vector3 e1 = p1 - p0, e2 = p2 - p0;
        const float du1 = t1.x - t0.x, dv1 = t1.y - t0.y, du2 = t2.x - t0.x, dv2 = t2.y - t0.y;
        const float det = du1 * dv2 - du2 * dv1;
        float f[3], s[3];
        const float e1k[3] = {e1.x, e1.y, e1.z}, e2k[3] = {e2.x, e2.y, e2.z};
        for (int axis = 0; axis < 3; ++axis) {
          // Solves for the position's change per unit of UV, one axis at a time. b / det is the
          // negated change along v and a / det the negated change along u. With e1 = (1, 0, 0) for
          // a step of 1 in u and e2 = (0, 0, 1) for a step of 1 in v, first gets (0, 0, -1) and
          // second (-1, 0, 0).
          const float a = e2k[axis] * dv1 - dv2 * e1k[axis];
          const float b = du2 * e1k[axis] - e2k[axis] * du1;
          const float rs = ReferenceInvSqrt(a * a + det * det + b * b);
          // det * rs is det's share of the vector (a, det, b). When it is close to zero the UVs
          // are degenerate along this axis and the axis adds 0. If a, b and det are all 0, rs is
          // finite, the product is 0 and no 0 / 0 is computed.
          const bool keep = std::fabs(det * rs) > 1e-5f;
          f[axis] = keep ? b / det : 0.0f;
          s[axis] = keep ? a / det : 0.0f;
        }
        for (uint32_t v : i) {
          first[v] = first[v] + Vector3{f[0], f[1], f[2]};
          second[v] = second[v] + Vector3{s[0], s[1], s[2]};
        }
        const float uv_area =
            0.5f * std::fabs((t0.x - t1.x) * (t2.y - t1.y) - (t0.y - t1.y) * (t2.x - t1.x));
        // Pairs the surface area per UV area, times 1000, with the area as its weight. An area of
        // 0.5 over a UV area of 0.001 gives 500000. Triangles with no UV area are left out, as the
        // division needs a nonzero one.
        if (uv_area != 0.0f) densities.push_back({1000.0f / uv_area * area, area});
      }
      out.resize(size_t{n} * 2);
      for (uint32_t v = 0; v < n; ++v) {
        first[v].Normalize();
        second[v].Normalize();
        // Two words per vertex, first at the even index and second at the odd one, which is why
        // out holds n * 2 entries.
        out[v * 2] = XobPackVector(first[v].x, first[v].y, first[v].z);
        out[v * 2 + 1] = XobPackVector(second[v].x, second[v].y, second[v].z);
      }
      // Highest density first, so the walk below gathers area from the dense end.
      std::sort(densities.begin(), densities.end(),
                [](const auto& a, const auto& b) { return a.first > b.first; });
      float total = 0;
      for (const auto& d : densities) total += d.second;
      float sum = 0;
      // Starts at the lowest density, or 0 if no triangle counted, in case the loop below picks
      // nothing.
      float density = densities.empty() ? 0.0f : densities.back().first;
      for (const auto& d : densities) {
        sum += d.second;
        // Takes the density at which the gathered area reaches 6% of the total. With densities 30,
        // 20 and 10 over areas 5, 5 and 90 the limit is 6: the sum is 5 and then 10, so 20 is
        // chosen. A few tiny, very dense triangles thus do not decide the result.
        if (sum >= 0.06f * total) {
          density = d.first;
          break;
        }
      }
      // Nothing else uses the density, so without this the sort and the walk could be optimised
      // away.
      benchmark::DoNotOptimize(density);
      benchmark::DoNotOptimize(out.data());
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kGeometries * kCellsX * kCellsZ * 2);
}
BENCHMARK(BM_ReferenceTangents)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
