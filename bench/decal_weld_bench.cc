// Welding the vertex soup a decal's clipped triangles leave (10^3 and 10^5 vertices): our
// PositionWeld against meshoptimizer's meshopt_generateVertexRemap on the same vertices. Both
// give each vertex the index of the first equal one, numbered in order of first appearance; the
// soup has no signed zeros or NaNs, where the two would differ.

#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "system/math/math_types.h"
#include "visual/decals/geometry/decal_clipper.h"
#include "visual/decals/geometry/decal_placement.h"
#include "visual/decals/geometry/position_weld.h"

namespace {

using namespace tsr;

// The fan triangles of a unit grid's triangles clipped by a box that spans enough cells for
// `count` vertices (about six per cell), cut at `count`: as a decal pass leaves them, each inner
// position repeated by the triangles around it.
std::vector<Vector3> ClippedSoup(size_t count) {
  std::vector<Vector3> soup;
  soup.reserve(count + 32);
  const float size = std::sqrt(static_cast<float>(count) / 6.0f) + 2.0f;
  const int cells = static_cast<int>(size) + 2;
  DecalProjector projector;
  PlaceDecalProjector({size * 0.5f + 0.37f, 0, size * 0.5f + 0.61f}, {0, 1, 0}, size, nullptr,
                      nullptr, projector);
  for (int z = 0; z < cells && soup.size() < count; ++z) {
    for (int x = 0; x < cells && soup.size() < count; ++x) {
      const float fx = static_cast<float>(x), fz = static_cast<float>(z);
      const Vector3 quad[2][3] = {{{fx, 0, fz}, {fx, 0, fz + 1}, {fx + 1, 0, fz}},
                                  {{fx + 1, 0, fz}, {fx, 0, fz + 1}, {fx + 1, 0, fz + 1}}};
      for (const auto& triangle : quad) {
        Vector3 buffers[2][kClipBufferSize];
        std::span<const Vector3> current = triangle;
        int target = 0;
        bool empty = false;
        for (uint32_t p = 0; p < projector.plane_count && !empty; ++p) {
          const int answer = ClipPolygonToPlane(current, buffers[target], projector.planes[p]);
          empty = answer == 0;
          if (answer > 0) {
            current = {buffers[target], static_cast<size_t>(answer)};
            target ^= 1;
          }
        }
        if (empty) continue;
        for (size_t k = 1; k + 1 < current.size(); ++k) {
          soup.insert(soup.end(), {current[0], current[k], current[k + 1]});
        }
      }
    }
  }
  soup.resize(count);
  return soup;
}

void WeldOurs(const std::vector<Vector3>& soup, std::vector<uint32_t>& remap) {
  // Told the vertex count, as meshoptimizer is.
  PositionWeld weld;
  weld.Reserve(static_cast<uint32_t>(soup.size()));
  bool added = false;
  for (size_t i = 0; i < soup.size(); ++i) remap[i] = weld.FindOrAdd(soup[i], added);
}

void WeldMeshopt(const std::vector<Vector3>& soup, std::vector<uint32_t>& remap) {
  meshopt_generateVertexRemap(remap.data(), nullptr, soup.size(), soup.data(), soup.size(),
                              sizeof(Vector3));
}

template <void (*Weld)(const std::vector<Vector3>&, std::vector<uint32_t>&)>
void BM_Weld(benchmark::State& state) {
  const std::vector<Vector3> soup = ClippedSoup(static_cast<size_t>(state.range(0)));
  std::vector<uint32_t> remap(soup.size()), check(soup.size());
  WeldOurs(soup, remap);
  WeldMeshopt(soup, check);
  if (remap != check) {
    state.SkipWithError("the welds disagree");
    return;
  }
  for (auto _ : state) {
    Weld(soup, remap);
    benchmark::DoNotOptimize(remap.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["welded"] = static_cast<double>(*std::max_element(remap.begin(), remap.end()) + 1);
}

BENCHMARK(BM_Weld<WeldOurs>)->Name("DecalWeld/Ours")->Arg(1000)->Arg(100000);
BENCHMARK(BM_Weld<WeldMeshopt>)->Name("DecalWeld/Meshopt")->Arg(1000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
