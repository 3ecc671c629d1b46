// A request for an output of a signal project whose outputs are bound in a chain, each output's
// input bound three times to the next one and the last one to a variable: at n and 4n outputs
// (3n bindings), the time per request should grow by about 4. Each round changes the variable,
// so every output of the chain takes a new value and its program runs.

#include <cmath>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "audio/project/audio_output_state.h"
#include "support/media/audio_projects.h"

namespace {

constexpr uint32_t kBindingsPerOutput = 3;

void BM_BoundChainRequest(benchmark::State& state) {
  const auto outputs = static_cast<uint32_t>(state.range(0));
  tsr::RefPtr<tsr::AudioOutputStateRes> project =
      tsr::test::MakeBoundChainProject(outputs, kBindingsPerOutput);
  tsr::RefPtr<tsr::AudioOutputState> output_state(new tsr::AudioOutputState(project.Get()));
  tsr::AudioVariable& variable = project->variables[0];
  // Warmed: the first request evaluates every program once.
  float value = output_state->GetValue(tsr::test::ChainOutputId(0), 0);
  if (!std::isfinite(value)) state.SkipWithError("the chain gives no number");
  uint32_t round = 0;
  for (auto _ : state) {
    variable.value = (round++ & 1) ? -6.0f : -3.0f;
    value = output_state->GetValue(tsr::test::ChainOutputId(0), 0);
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * outputs);
}

BENCHMARK(BM_BoundChainRequest)->Arg(64)->Arg(256);

}  // namespace

BENCHMARK_MAIN();
