#pragma once
// Sort benchmarks time only the sort: each iteration sorts a fresh copy of the same data.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tsr::bench {

template <typename T, typename Sort>
void RunSort(benchmark::State& state, const std::vector<T>& data, Sort sort) {
  std::vector<T> copy(data.size());
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(data.begin(), data.end(), copy.begin());
    state.ResumeTiming();
    sort(copy);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}

}  // namespace tsr::bench
