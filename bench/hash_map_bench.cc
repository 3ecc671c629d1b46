// HashMap against std::unordered_map and absl::flat_hash_map: insert, find (hit and miss) and
// erase, with 32-bit integer keys and with text keys.

#include <absl/container/flat_hash_map.h>
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "system/containers/hash_map.h"
#include "system/containers/string_hash_map.h"

namespace {

using tsr::HashMap;

// Uniform adapters so one benchmark body serves every map.
template <typename Map, typename Key>
struct Adapter {
  using Source = std::conditional_t<std::is_integral_v<Key>, uint32_t, const char*>;
  // Source, above, is what the key lists hold. For text it is const char*, while these maps are
  // keyed by string_view, so each call converts the pointer and measures the text's length first.
  Map map;
  // A duplicate key would keep its first value here; the key lists hold no duplicates, so each
  // call adds an entry.
  void Insert(Key key, uint32_t value) { map.emplace(key, value); }
  bool Contains(Key key) const { return map.find(key) != map.end(); }
  void Erase(Key key) { map.erase(key); }
};

// Chosen over the adapter above for HashMap, whose calls are Insert, Find and Erase. Here the key
// lists hold K itself, so text pointers go in unconverted.
template <typename K, typename Traits>
struct Adapter<HashMap<K, uint32_t, Traits>, K> {
  using Source = K;
  HashMap<K, uint32_t, Traits> map;
  void Insert(K key, uint32_t value) { map.Insert(key, value); }
  // Find gives a position rather than an iterator; a position equal to the capacity means the key
  // is missing.
  bool Contains(K key) const { return map.Find(key) != map.Capacity(); }
  void Erase(K key) { map.Erase(key); }
};

using OurIntMap = Adapter<tsr::Uint32HashMap<uint32_t>, uint32_t>;
using StdIntMap = Adapter<std::unordered_map<uint32_t, uint32_t>, uint32_t>;
using AbslIntMap = Adapter<absl::flat_hash_map<uint32_t, uint32_t>, uint32_t>;

// Text keys are pointers to texts that outlive the map; each map hashes them its own way.
using OurTextMap = Adapter<HashMap<const char*, uint32_t, tsr::TextKeyTraits>, const char*>;
using StdTextMap = Adapter<std::unordered_map<std::string_view, uint32_t>, std::string_view>;
using AbslTextMap = Adapter<absl::flat_hash_map<std::string_view, uint32_t>, std::string_view>;

// Keys present in the map, and keys that are not.
struct IntKeys {
  std::vector<uint32_t> present, absent;
  // The fixed seed gives the same keys on every run, so all the integer maps are timed on one
  // sequence.
  explicit IntKeys(size_t n) {
    std::mt19937 random(12345);
    std::unordered_map<uint32_t, bool> seen;
    while (present.size() < n) {
      uint32_t key = random();
      if (seen.emplace(key, true).second) present.push_back(key);
    }
    while (absent.size() < n) {
      uint32_t key = random();
      // seen already holds the present keys as well, so a draw that repeats any earlier key is
      // dropped and the two lists stay disjoint.
      if (seen.emplace(key, false).second) absent.push_back(key);
    }
  }
  static const IntKeys& Get(size_t n) {
    static std::unordered_map<size_t, IntKeys> cache;
    // The first n is the cache key and the second the constructor's argument, so the keys are
    // built once per size. References to unordered_map elements survive rehashing, so earlier
    // results stay valid.
    return cache.try_emplace(n, n).first->second;
  }
};

// The pointer lists point into storage, so a copy of this object would still refer to the
// original's strings. The cache builds it in place and hands out only references.
struct TextKeys {
  std::vector<std::string> storage;
  std::vector<const char*> present, absent;
  explicit TextKeys(size_t n) {
    std::mt19937 random(54321);
    storage.reserve(2 * n);
    // The index at the end makes each name unique even when the random part repeats, so the absent
    // half shares no name with the present half.
    for (size_t i = 0; i < 2 * n; ++i) {
      // Identifier-like names of varied length, as the engine's name tables hold.
      storage.push_back("Prop_" + std::to_string(random() % 100000) + "_" + std::to_string(i));
    }
    // Pointers are taken only once storage is complete: growth could move the strings, and short
    // ones keep their characters inside the object.
    for (size_t i = 0; i < n; ++i) present.push_back(storage[i].c_str());
    for (size_t i = n; i < 2 * n; ++i) absent.push_back(storage[i].c_str());
  }
  static const TextKeys& Get(size_t n) {
    static std::unordered_map<size_t, TextKeys> cache;
    return cache.try_emplace(n, n).first->second;
  }
};

template <typename Key>
const auto& KeysFor(size_t n) {
  // The branch not taken is discarded at compile time, so the return type is deduced from one type
  // only.
  if constexpr (std::is_same_v<Key, uint32_t>) {
    return IntKeys::Get(n);
  } else {
    return TextKeys::Get(n);
  }
}

template <typename Map>
using KeyOf = typename Map::Source;

template <typename Map>
Map Filled(const std::vector<KeyOf<Map>>& keys) {
  Map map;
  for (size_t i = 0; i < keys.size(); ++i) map.Insert(keys[i], static_cast<uint32_t>(i));
  return map;
}

template <typename Map>
void BM_Insert(benchmark::State& state) {
  const auto& keys = KeysFor<KeyOf<Map>>(state.range(0)).present;
  for (auto _ : state) {
    // The map starts empty and dies inside the timed loop, so growth and destruction count towards
    // the insert time.
    Map map;
    for (size_t i = 0; i < keys.size(); ++i) map.Insert(keys[i], static_cast<uint32_t>(i));
    benchmark::DoNotOptimize(map);
  }
  state.SetItemsProcessed(state.iterations() * keys.size());
}

template <typename Map, bool kHit>
void BM_Find(benchmark::State& state) {
  const auto& all = KeysFor<KeyOf<Map>>(state.range(0));
  // Filling happens before the loop and is not timed.
  const Map map = Filled<Map>(all.present);
  const auto& probes = kHit ? all.present : all.absent;
  for (auto _ : state) {
    size_t found = 0;
    // Adds 1 for each key found: a hit run ends at the number of keys, a miss run at 0.
    for (const auto& key : probes) found += map.Contains(key);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * probes.size());
}

template <typename Map>
void BM_Erase(benchmark::State& state) {
  const auto& keys = KeysFor<KeyOf<Map>>(state.range(0)).present;
  for (auto _ : state) {
    state.PauseTiming();
    // Erasing empties the map, so each round needs a full one, filled while the clock is stopped.
    // The emptied map's destruction falls after ResumeTiming and is counted.
    Map map = Filled<Map>(keys);
    state.ResumeTiming();
    for (const auto& key : keys) map.Erase(key);
    benchmark::DoNotOptimize(map);
  }
  state.SetItemsProcessed(state.iterations() * keys.size());
}

// Registers the four cases at 1024 and 131072 keys. Name gives the two forms of BM_Find distinct
// labels, with #Map spelling out the alias passed in.
#define TSR_MAP_BENCHMARKS(Map)                                   \
  BENCHMARK_TEMPLATE(BM_Insert, Map)->Arg(1 << 10)->Arg(1 << 17); \
  BENCHMARK_TEMPLATE(BM_Find, Map, true)                          \
      ->Name("BM_FindHit<" #Map ">")                              \
      ->Arg(1 << 10)                                              \
      ->Arg(1 << 17);                                             \
  BENCHMARK_TEMPLATE(BM_Find, Map, false)                         \
      ->Name("BM_FindMiss<" #Map ">")                             \
      ->Arg(1 << 10)                                              \
      ->Arg(1 << 17);                                             \
  BENCHMARK_TEMPLATE(BM_Erase, Map)->Arg(1 << 10)->Arg(1 << 17)

TSR_MAP_BENCHMARKS(OurIntMap);
TSR_MAP_BENCHMARKS(StdIntMap);
TSR_MAP_BENCHMARKS(AbslIntMap);
TSR_MAP_BENCHMARKS(OurTextMap);
TSR_MAP_BENCHMARKS(StdTextMap);
TSR_MAP_BENCHMARKS(AbslTextMap);

}  // namespace

BENCHMARK_MAIN();
