// Command-line parameter lookup: Engine::GetCommandLineParam (names folded to lower case for the
// hash, compared with StrICmp) against absl::flat_hash_map keyed by the folded names, with 200
// parameters and queries in mixed case, about one in eight missing.

#include <absl/container/flat_hash_map.h>
#include <absl/strings/string_view.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "system/core/engine.h"

namespace {

constexpr int kParams = 200;

struct Inputs {
  std::vector<std::string> words;  // the command line, argv[0] first
  std::vector<std::string> queries;
};

const Inputs& GetInputs() {
  static const Inputs inputs = [] {
    Inputs made;
    made.words.push_back("game");
    for (int i = 0; i < kParams; ++i) {
      made.words.push_back("-Param" + std::to_string(i) + "Name");
      made.words.push_back("value" + std::to_string(i));
    }
    for (int i = 0; i < kParams; ++i) {
      const int n = (i * 37) % kParams;
      made.queries.push_back((i % 2 ? "PARAM" : "param") + std::to_string(n) +
                             (i % 8 == 7 ? "Other" : "name"));
    }
    return made;
  }();
  return inputs;
}

char FoldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

void BM_EngineParams(benchmark::State& state) {
  const Inputs& inputs = GetInputs();
  std::vector<const char*> argv;
  for (const std::string& word : inputs.words) argv.push_back(word.c_str());
  tsr::Engine engine;
  engine.SetCommandLine(static_cast<int>(argv.size()), argv.data());
  for (auto _ : state) {
    for (const std::string& query : inputs.queries) {
      benchmark::DoNotOptimize(engine.GetCommandLineParam(query.c_str()));
    }
  }
  state.SetItemsProcessed(state.iterations() * kParams);
}
BENCHMARK(BM_EngineParams);

void BM_AbslFoldedParams(benchmark::State& state) {
  const Inputs& inputs = GetInputs();
  absl::flat_hash_map<std::string, std::string> map;
  for (size_t i = 1; i + 1 < inputs.words.size(); i += 2) {
    std::string name = inputs.words[i].substr(1);
    for (char& c : name) c = FoldAscii(c);
    map[name] = inputs.words[i + 1];
  }
  for (auto _ : state) {
    for (const std::string& query : inputs.queries) {
      // The query is folded as the engine's hash folds it; both take a C string.
      const char* text = query.c_str();
      char folded[64];
      size_t length = std::strlen(text);
      if (length > sizeof(folded)) length = sizeof(folded);
      for (size_t i = 0; i < length; ++i) folded[i] = FoldAscii(text[i]);
      auto found = map.find(absl::string_view(folded, length));
      benchmark::DoNotOptimize(found == map.end() ? nullptr : found->second.c_str());
    }
  }
  state.SetItemsProcessed(state.iterations() * kParams);
}
BENCHMARK(BM_AbslFoldedParams);

}  // namespace

BENCHMARK_MAIN();
