// The model loader at n and 4n: geometries in one LOD read with the model, chunks the loader
// walks past, and probes (one nested chunk each). Each pair's times should stand about 1 : 4;
// the counts come from the file, so no part of a load may grow faster than the file does.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "system/io/stream.h"
#include "visual/model/xob_format.h"
#include "visual/model/xob_samples.h"
#include "visual/model/xob_writer.h"
#include "visual/objects/mesh/mesh_object.h"

namespace {

// The sample cube with its one geometry repeated `count` times in its LOD.
std::vector<uint8_t> GeometriesFile(uint32_t count) {
  tsr::XobModelSource model = tsr::MakeCubeXob();
  model.lods[0].lz4 = false;
  const tsr::XobGeometrySource cube = model.lods[0].geometries[0];
  model.lods[0].geometries.assign(count, cube);
  return tsr::WriteXob(model);
}

// The sample cube after `count` chunks of 16 bytes the loader does not know.
std::vector<uint8_t> ChunksFile(uint32_t count) {
  tsr::XobModelSource model = tsr::MakeCubeXob();
  model.chunks_before_lods.assign(count, {{'P', 'A', 'D', '0'}, std::vector<uint8_t>(16, 7)});
  return tsr::WriteXob(model);
}

// The sample cube with `count` probes of two items each.
std::vector<uint8_t> ProbesFile(uint32_t count) {
  tsr::XobModelSource model = tsr::MakeCubeXob();
  model.has_probes = true;
  model.probes.resize(count);
  for (tsr::XobProbeSource& probe : model.probes) probe.items.resize(2);
  return tsr::WriteXob(model);
}

void Load(benchmark::State& state, const std::vector<uint8_t>& file) {
  for (auto _ : state) {
    tsr::RefPtr<tsr::MeshObject> mesh(new tsr::MeshObject);
    tsr::CBufferInputStream stream(file.data(), file.size());
    if (!mesh->LoadFromStream(stream, tsr::kMeshLoadLODsNow)) state.SkipWithError("not loaded");
    benchmark::DoNotOptimize(mesh->GetLODCount());
    mesh->Unload();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

void BM_XobLoad_Geometries(benchmark::State& state) {
  Load(state, GeometriesFile(static_cast<uint32_t>(state.range(0))));
}
BENCHMARK(BM_XobLoad_Geometries)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_XobLoad_Chunks(benchmark::State& state) {
  Load(state, ChunksFile(static_cast<uint32_t>(state.range(0))));
}
BENCHMARK(BM_XobLoad_Chunks)->Arg(10000)->Arg(40000)->Unit(benchmark::kMicrosecond);

void BM_XobLoad_Probes(benchmark::State& state) {
  Load(state, ProbesFile(static_cast<uint32_t>(state.range(0))));
}
BENCHMARK(BM_XobLoad_Probes)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
