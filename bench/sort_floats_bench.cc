// The engine's float sort (what the script array sort uses for floats) against std::sort on
// 1,000,000 random floats. Every run sorts a fresh copy of one fixed data set; the copy is not
// timed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "sort_timing.h"
#include "system/containers/quick_sort.h"

namespace {

constexpr uint32_t kCount = 1000000;

const std::vector<float>& Floats() {
  static const std::vector<float> floats = [] {
    std::mt19937 random(2);
    std::uniform_real_distribution<float> range(-1e6f, 1e6f);
    std::vector<float> result(kCount);
    for (float& value : result) value = range(random);
    return result;
  }();
  return floats;
}

void BM_SortFloats(benchmark::State& state) {
  tsr::bench::RunSort(state, Floats(), [](std::vector<float>& v) {
    tsr::SortFloats(static_cast<uint32_t>(v.size()), v.data());
  });
}
void BM_StdSortFloats(benchmark::State& state) {
  tsr::bench::RunSort(state, Floats(),
                      [](std::vector<float>& v) { std::sort(v.begin(), v.end()); });
}

BENCHMARK(BM_SortFloats)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortFloats)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
