// ScriptHashMap::InsertNew against absl::flat_hash_map::try_emplace: new keys (the table grows
// from empty, rebuilds included) and present keys (a full probe that finds the key), with
// 32-bit integer keys and with text keys, 1,000 to 1,000,000 entries.

#include <absl/container/flat_hash_map.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "script/containers/script_hash_map.h"
#include "system/memory/memory.h"

namespace {

using tsr::ScriptHashMap;
using tsr::ScriptString;

// The fixed seed gives both tables the same keys in the same order. Repeats are dropped through
// the set, so the result holds exactly n distinct keys and every insertion in the new-key
// benchmarks really adds an entry.
std::vector<int32_t> MakeIntKeys(size_t n) {
  std::mt19937 random(12345);
  std::unordered_set<int32_t> seen;
  std::vector<int32_t> keys;
  while (keys.size() < n) {
    // The cast keeps all 32 bits, so about half of the keys are negative.
    const auto key = static_cast<int32_t>(random());
    if (seen.insert(key).second) keys.push_back(key);
  }
  return keys;
}

// Identifier-like texts, and a second copy of each so that a present key is found by
// comparing bytes, not by its pointer.
struct TextKeys {
  std::vector<std::string> texts, copies;
  explicit TextKeys(size_t n) {
    std::mt19937 random(54321);
    for (size_t i = 0; i < n; ++i) {
      // The index at the end keeps the texts distinct even when the random part repeats: 41 drawn
      // at i = 3 and again at i = 7 gives Prop_41_3 and Prop_41_7.
      texts.push_back("Prop_" + std::to_string(random() % 100000) + "_" + std::to_string(i));
    }
    copies = texts;
  }
  // The key points at the string's own buffer. The vector must therefore not grow, and the text
  // must not change, while a table still holds the key; both vectors are complete once the
  // constructor returns.
  static ScriptString Key(std::string& text) { return ScriptString{text.data()}; }
};

// The benchmark texts are no VM blocks, so the table is freed without releasing its keys.
void FreeTable(ScriptHashMap* map) {
  tsr::MemFree(map->slots);
  *map = ScriptHashMap{nullptr, 0, 0, 0};
}

// Each iteration goes through all range(0) keys once, so the reported rate is keys per second at
// each table size.
void SetItems(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_IntNewKeys_Script(benchmark::State& state) {
  const std::vector<int32_t> keys = MakeIntKeys(state.range(0));
  for (auto _ : state) {
    ScriptHashMap map{nullptr, 0, 0, 0};
    for (int32_t key : keys) ScriptHashMap::InsertNew<int32_t, int32_t>(&map, key)->value = key;
    benchmark::DoNotOptimize(map.slots);
    // Freed inside the timed loop, as the absl map is by its destructor at the end of each
    // iteration, so both sides pay for giving the memory back.
    FreeTable(&map);
  }
  SetItems(state);
}

void BM_IntNewKeys_Absl(benchmark::State& state) {
  const std::vector<int32_t> keys = MakeIntKeys(state.range(0));
  for (auto _ : state) {
    absl::flat_hash_map<int32_t, int32_t> map;
    for (int32_t key : keys) map.try_emplace(key, key);
    benchmark::DoNotOptimize(map);
  }
  SetItems(state);
}

void BM_IntPresentKeys_Script(benchmark::State& state) {
  const std::vector<int32_t> keys = MakeIntKeys(state.range(0));
  ScriptHashMap map{nullptr, 0, 0, 0};
  // Filled before the timed loop, so the loop meets only keys that are already there and the table
  // keeps its size.
  for (int32_t key : keys) ScriptHashMap::InsertNew<int32_t, int32_t>(&map, key)->value = key;
  for (auto _ : state) {
    for (int32_t key : keys) {
      benchmark::DoNotOptimize(ScriptHashMap::InsertNew<int32_t, int32_t>(&map, key));
    }
  }
  FreeTable(&map);
  SetItems(state);
}

void BM_IntPresentKeys_Absl(benchmark::State& state) {
  const std::vector<int32_t> keys = MakeIntKeys(state.range(0));
  absl::flat_hash_map<int32_t, int32_t> map;
  for (int32_t key : keys) map.try_emplace(key, key);
  for (auto _ : state) {
    // try_emplace leaves the stored value alone when the key exists, so the 0 is dropped and
    // second is false for each key.
    for (int32_t key : keys) benchmark::DoNotOptimize(map.try_emplace(key, 0).second);
  }
  SetItems(state);
}

void BM_TextNewKeys_Script(benchmark::State& state) {
  TextKeys keys(state.range(0));
  for (auto _ : state) {
    ScriptHashMap map{nullptr, 0, 0, 0};
    for (std::string& text : keys.texts) {
      ScriptHashMap::InsertNew<ScriptString, int32_t>(&map, TextKeys::Key(text))->value = 1;
    }
    benchmark::DoNotOptimize(map.slots);
    FreeTable(&map);
  }
  SetItems(state);
}

void BM_TextNewKeys_Absl(benchmark::State& state) {
  TextKeys keys(state.range(0));
  for (auto _ : state) {
    // The views borrow the bytes in keys, so no text is copied into the table.
    absl::flat_hash_map<std::string_view, int32_t> map;
    for (const std::string& text : keys.texts) map.try_emplace(text, 1);
    benchmark::DoNotOptimize(map);
  }
  SetItems(state);
}

void BM_TextPresentKeys_Script(benchmark::State& state) {
  TextKeys keys(state.range(0));
  ScriptHashMap map{nullptr, 0, 0, 0};
  for (std::string& text : keys.texts) {
    // No value is written here, because the timed loop uses only the returned pointer.
    ScriptHashMap::InsertNew<ScriptString, int32_t>(&map, TextKeys::Key(text));
  }
  for (auto _ : state) {
    for (std::string& text : keys.copies) {
      benchmark::DoNotOptimize(
          ScriptHashMap::InsertNew<ScriptString, int32_t>(&map, TextKeys::Key(text)));
    }
  }
  FreeTable(&map);
  SetItems(state);
}

void BM_TextPresentKeys_Absl(benchmark::State& state) {
  TextKeys keys(state.range(0));
  absl::flat_hash_map<std::string_view, int32_t> map;
  for (const std::string& text : keys.texts) map.try_emplace(text, 1);
  for (auto _ : state) {
    // Looking up the copies makes absl compare bytes too, as the script side does.
    for (const std::string& text : keys.copies) {
      benchmark::DoNotOptimize(map.try_emplace(text, 0).second);
    }
  }
  SetItems(state);
}

// Range with a multiplier of 10 gives 1,000, 10,000, 100,000 and 1,000,000, which each function
// reads as state.range(0).
#define SIZES RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_IntNewKeys_Script)->SIZES;
BENCHMARK(BM_IntNewKeys_Absl)->SIZES;
BENCHMARK(BM_IntPresentKeys_Script)->SIZES;
BENCHMARK(BM_IntPresentKeys_Absl)->SIZES;
BENCHMARK(BM_TextNewKeys_Script)->SIZES;
BENCHMARK(BM_TextNewKeys_Absl)->SIZES;
BENCHMARK(BM_TextPresentKeys_Script)->SIZES;
BENCHMARK(BM_TextPresentKeys_Absl)->SIZES;

}  // namespace

BENCHMARK_MAIN();
