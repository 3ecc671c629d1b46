// Script set insertion (sorted array, binary search, tail shift) against absl::btree_set:
// building a set from random 32-bit integers, duplicates included.

#include <absl/container/btree_set.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "script/containers/script_set.h"

namespace {

std::vector<int32_t> RandomValues(size_t n) {
  std::mt19937 random(2024);
  std::vector<int32_t> values(n);
  // A range a little wider than n, so some values repeat and are refused.
  const auto range = static_cast<uint32_t>(n + n / 4);
  for (int32_t& value : values) value = static_cast<int32_t>(random() % range) - 1000;
  return values;
}

void BM_ScriptSetInsert(benchmark::State& state) {
  const std::vector<int32_t> values = RandomValues(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    tsr::GenericArray<tsr::ScriptInt> set;
    for (int32_t value : values) tsr::ScriptSet::Insert(set, &value);
    benchmark::DoNotOptimize(set.Data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BtreeSetInsert(benchmark::State& state) {
  const std::vector<int32_t> values = RandomValues(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    absl::btree_set<int32_t> set;
    for (int32_t value : values) set.insert(value);
    benchmark::DoNotOptimize(set.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ScriptSetInsert)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_BtreeSetInsert)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
