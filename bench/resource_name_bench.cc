// Resource path ids over a million realistic paths: our path hash (which
// normalises as it goes) against Boost.CRC's CRC-64/WE over the same bytes
// normalised beforehand, and the name maker built on the hash.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/crc.hpp>

#include "system/resources/resource_name.h"

namespace {

using BoostCrc64We = boost::crc_optimal<64, 0x42F0E1EBA9EA3693ull, ~0ull, ~0ull, false, false>;

constexpr size_t kPathCount = 1000000;

// Paths as a game's data holds them: a few folders, a name with digits and an
// extension, mixed case, and now and then backslashes or a doubled separator.
std::vector<std::string> MakePaths() {
  static const char* const kRoots[] = {"data", "Data", "assets", "$profile:", "addons"};
  static const char* const kFolders[] = {
      "models", "Textures", "vehicles", "characters", "prefabs", "UI",    "layouts",
      "sounds", "env",      "weapons",  "materials",  "Terrain", "props", "lod"};
  static const char* const kNames[] = {"car",       "Body",    "wheel", "door_left", "rock",
                                       "tree_pine", "Soldier", "crate", "icon",      "menu_main"};
  static const char* const kExtensions[] = {".xob",  ".edds", ".et",  ".emat", ".layout",
                                            ".conf", ".anm",  ".ent", ".tmat"};
  std::mt19937 random(42);
  auto pick = [&random](auto& list) {
    return list[std::uniform_int_distribution<size_t>(0, std::size(list) - 1)(random)];
  };
  std::vector<std::string> paths;
  paths.reserve(kPathCount);
  for (size_t i = 0; i < kPathCount; ++i) {
    const bool windows = random() % 8 == 0;
    const char* separator = windows ? "\\" : (random() % 32 == 0 ? "//" : "/");
    std::string path = pick(kRoots);
    const int depth = 1 + static_cast<int>(random() % 4);
    for (int d = 0; d < depth; ++d) (path += separator) += pick(kFolders);
    (path += separator) += pick(kNames);
    path += "_" + std::to_string(random() % 1000);
    path += pick(kExtensions);
    paths.push_back(std::move(path));
  }
  return paths;
}

const std::vector<std::string>& Paths() {
  static const std::vector<std::string> paths = MakePaths();
  return paths;
}

std::string Normalised(const std::string& path) {
  std::string bytes;
  for (char c : path) {
    const bool separator = c == '/' || c == '\\';
    if (separator && !bytes.empty() && bytes.back() == '/') continue;
    if (separator) c = '/';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    bytes += c;
  }
  return bytes;
}

const std::vector<std::string>& NormalisedPaths() {
  static const std::vector<std::string> normalised = [] {
    std::vector<std::string> out;
    out.reserve(kPathCount);
    for (const std::string& path : Paths()) out.push_back(Normalised(path));
    return out;
  }();
  return normalised;
}

uint64_t Boost(const std::string& bytes) {
  BoostCrc64We crc;
  crc.process_bytes(bytes.data(), bytes.size());
  return crc.checksum();
}

// Both sides must give the same ids before either is timed.
bool SameValues() {
  static const bool same = [] {
    for (size_t i = 0; i < kPathCount; ++i) {
      if (tsr::ResourcePathHash(Paths()[i].c_str()) != Boost(NormalisedPaths()[i])) return false;
    }
    return true;
  }();
  return same;
}

void Report(benchmark::State& state, const std::vector<std::string>& paths) {
  int64_t bytes = 0;
  for (const std::string& path : paths) bytes += static_cast<int64_t>(path.size());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * paths.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

void BM_ResourcePathHash(benchmark::State& state) {
  if (!SameValues()) state.SkipWithError("the hash differs from Boost.CRC");
  const std::vector<std::string>& paths = Paths();
  for (auto _ : state) {
    uint64_t sum = 0;
    for (const std::string& path : paths) sum += tsr::ResourcePathHash(path.data(), path.size());
    benchmark::DoNotOptimize(sum);
  }
  Report(state, paths);
}
BENCHMARK(BM_ResourcePathHash)->Unit(benchmark::kMillisecond);

// The peer gets its input already normalised: its time is the CRC alone.
void BM_BoostCrcNormalised(benchmark::State& state) {
  if (!SameValues()) state.SkipWithError("the hash differs from Boost.CRC");
  const std::vector<std::string>& paths = NormalisedPaths();
  for (auto _ : state) {
    uint64_t sum = 0;
    for (const std::string& bytes : paths) sum += Boost(bytes);
    benchmark::DoNotOptimize(sum);
  }
  Report(state, Paths());
}
BENCHMARK(BM_BoostCrcNormalised)->Unit(benchmark::kMillisecond);

// Names from bare paths (no engine: each text hashes, then a new record).
void BM_ResourceNameFromText(benchmark::State& state) {
  const std::vector<std::string>& paths = Paths();
  for (auto _ : state) {
    tsr::ResourceName name;
    for (const std::string& path : paths) {
      tsr::ResourceNameFromText(name, path.c_str());
      benchmark::DoNotOptimize(name.Get());
    }
  }
  Report(state, paths);
}
BENCHMARK(BM_ResourceNameFromText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
