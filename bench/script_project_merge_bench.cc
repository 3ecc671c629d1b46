// Merging script project settings: ScriptProjectManagerSettingsClass::
// ChainSources over 20 sources of 200 modules and 50 configurations each
// (names drawn from pools, so about half of a later source's items match
// earlier ones), against the same merge by name over absl::flat_hash_map
// with plain structs: the first item of a name takes the later ones' paths
// and defines, the later entry point when set, and unknown names are copied
// in. Both rebuild the first source outside the timing.

#include <absl/container/flat_hash_map.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/project/script_project_settings.h"
#include "reflection/classes/class_registrator.h"
#include "reflection/classes/class_registry.h"
#include "reflection/containers/base_container.h"
#include "reflection/containers/base_source.h"
#include "system/resources/resource_name.h"

namespace {

constexpr int kSources = 20;
constexpr int kModules = 200;
constexpr int kConfigurations = 50;
// Each pool is twice as large as the number of items a source draws from it, 400 to 200 and 100 to
// 50, so one source covers half of the names.
constexpr int kModulePool = 400;
constexpr int kConfigurationPool = 100;

// One module in plain form. It is both the recipe for BuildSource and the item that the peer
// merges directly. An empty entry_point means "not set", which is different from an empty text:
// the merge then keeps the earlier value.
struct ModuleInput {
  std::string name;
  std::vector<std::string> paths;
  std::optional<std::string> entry_point;
};

struct ConfigurationInput {
  std::string name;
  std::vector<std::string> defines;
};

struct SourceInput {
  std::vector<ModuleInput> modules;
  std::vector<ConfigurationInput> configurations;
};

// Built once on first use and shared by both benchmarks, so it must stay unchanged; each benchmark
// makes its own first source from it.
const std::vector<SourceInput>& Inputs() {
  static const std::vector<SourceInput> inputs = [] {
    std::vector<SourceInput> made(kSources);
    for (int s = 0; s < kSources; ++s) {
      for (int i = 0; i < kModules; ++i) {
        // The step 7 shares no factor with 400, so the 200 names within one source are distinct,
        // while the shift by 131 moves each source to another part of the pool. With s = 1 and i =
        // 39 this is 273 + 131 = 404, so module_4.
        const int n = (i * 7 + s * 131) % kModulePool;
        ModuleInput module{"module_" + std::to_string(n), {}, std::nullopt};
        module.paths.push_back("scripts/source_" + std::to_string(s) + "/module_" +
                               std::to_string(n));
        // This path depends on the module alone, so sources that share a module bring the same
        // path again, next to one that is their own.
        module.paths.push_back("scripts/shared/module_" + std::to_string(n));
        // Every second module has an entry point, and the parity flips with the source: even i in
        // source 0, odd i in source 1. The merge thus meets both set and unset ones.
        if ((i + s) % 2 == 0) module.entry_point = "Main" + std::to_string(n);
        made[s].modules.push_back(module);
      }
      for (int i = 0; i < kConfigurations; ++i) {
        // Same scheme with step 3 in a pool of 100: s = 3 and i = 20 give 60 + 51 = 111, so
        // configuration_11.
        const int n = (i * 3 + s * 17) % kConfigurationPool;
        made[s].configurations.push_back(
            {"configuration_" + std::to_string(n),
             {"DEFINE_" + std::to_string(s), "SHARED_" + std::to_string(n), "COMMON"}});
      }
    }
    return made;
  }();
  return inputs;
}

// The three descriptors, made from their registrators.
struct Classes {
  tsr::ClassRegistry registry;
  // Owns the descriptors. The registry is handed raw pointers to them, so they have to live as
  // long as it is used.
  std::vector<std::unique_ptr<tsr::BaseClass>> owned;
  tsr::BaseClass* module = nullptr;
  tsr::BaseClass* configuration = nullptr;
  tsr::ScriptProjectManagerSettingsClass* settings = nullptr;

  Classes() {
    // The registrators form a linked list that ends in null; only those whose group key is the
    // hash of "GameProject" are turned into descriptors.
    for (const tsr::BaseClassRegistrator* r = tsr::BaseClassRegistrator::GetFirst(); r;
         r = r->GetNext()) {
      if (r->GetGroupKey() != tsr::ClassHash("GameProject")) continue;
      owned.emplace_back(r->CreateClass());
      registry.AddClass(owned.back().get());
    }
    // A second pass, after all classes are in the registry, so a descriptor that looks up another
    // one there does not depend on the order of the list.
    for (const auto& descriptor : owned) descriptor->RegisterVariables(&registry, nullptr);
    module = registry.FindByName("ScriptModulePathClass");
    configuration = registry.FindByName("ScriptConfigurationClass");
    // The cast is unchecked and rests on this name belonging to that very class.
    settings = static_cast<tsr::ScriptProjectManagerSettingsClass*>(
        registry.FindByName("ScriptProjectManagerSettings"));
  }
};

tsr::ResourceName Name(const std::string& path) {
  tsr::ResourceName name;
  tsr::ResourceNameCreate(name, 0, tsr::DynStringBase(path.c_str()), -1);
  return name;
}

// Turns one plain source into the reflected form that ChainSources takes: a settings container
// with an array of module containers and one of configuration containers. The index constants of
// the descriptor classes select the variable to write, and the requested VariableType has to match
// that variable.
tsr::RefPtr<tsr::BaseContainer> BuildSource(const Classes& classes, const SourceInput& input) {
  using tsr::VariableType;
  tsr::RefPtr<tsr::BaseContainer> settings = classes.settings->CreateContainer(Name("settings"));
  auto* modules = settings->GetWritableArray<VariableType::kObjectArray>(
      tsr::ScriptProjectManagerSettingsClass::modules_index);
  for (const ModuleInput& module_input : input.modules) {
    tsr::RefPtr<tsr::BaseContainer> module =
        classes.module->CreateContainer(Name(module_input.name));
    auto* paths = module->GetWritableArray<VariableType::kResourceNameArray>(
        tsr::ScriptModulePathClass::paths_index);
    for (const std::string& path : module_input.paths) paths->Push(Name(path));
    // Written only when present, so an unset entry point stays untouched in the container.
    if (module_input.entry_point) {
      *module->GetWritableValue<VariableType::kString>(
          tsr::ScriptModulePathClass::entry_point_index) = module_input.entry_point->c_str();
    }
    // The array gets a RefPtr of its own, typed as the base SharedItem, so the module outlives the
    // local pointer.
    modules->Push(tsr::RefPtr<tsr::SharedItem>(module.Get()));
  }
  auto* configurations = settings->GetWritableArray<VariableType::kObjectArray>(
      tsr::ScriptProjectManagerSettingsClass::configurations_index);
  for (const ConfigurationInput& configuration_input : input.configurations) {
    tsr::RefPtr<tsr::BaseContainer> configuration =
        classes.configuration->CreateContainer(Name(configuration_input.name));
    auto* defines = configuration->GetWritableArray<VariableType::kStringArray>(
        tsr::ScriptConfigurationClass::defines_index);
    for (const std::string& define : configuration_input.defines) {
      defines->Push(tsr::DynStringBase(define.c_str()));
    }
    configurations->Push(tsr::RefPtr<tsr::SharedItem>(configuration.Get()));
  }
  return settings;
}

void BM_ChainSources(benchmark::State& state) {
  // Created once and never deleted, since the library may call this function several times while
  // it settles on an iteration count.
  static Classes* const classes = new Classes;
  const std::vector<SourceInput>& inputs = Inputs();
  std::vector<tsr::RefPtr<tsr::BaseContainer>> later;
  // The 19 later sources are built once and reused by each iteration. Iterations stay comparable
  // only as long as merging leaves them as they were; the first source is built afresh each time.
  for (int s = 1; s < kSources; ++s) later.push_back(BuildSource(*classes, inputs[s]));
  for (auto _ : state) {
    state.PauseTiming();
    tsr::RefPtr<tsr::BaseContainer> first = BuildSource(*classes, inputs[0]);
    std::vector<tsr::BaseContainer*> sources = {first.Get()};
    for (const auto& source : later) sources.push_back(source.Get());
    state.ResumeTiming();
    benchmark::DoNotOptimize(classes->settings->ChainSources(sources));
    state.PauseTiming();
    // Dropped while the clock is stopped, so freeing the merged tree is not counted.
    first.Release();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ChainSources)->Unit(benchmark::kMicrosecond);

// The peer: the first item of each name, found through a hash map.
template <class Item, class Merge>
void MergeByName(std::vector<Item>& items, const std::vector<Item>& later, Merge merge,
                 absl::flat_hash_map<std::string, size_t>& index) {
  // The index stores positions rather than pointers, because push_back may move the items. Names
  // added here are found again when the following source is merged.
  for (const Item& item : later) {
    auto found = index.find(item.name);
    if (found == index.end()) {
      // The size is read before the push, so it is the position the new item will take: with 200
      // items present, the copy lands at 200.
      index.emplace(item.name, items.size());
      items.push_back(item);
    } else {
      merge(items[found->second], item);
    }
  }
}

void BM_FlatHashMapMerge(benchmark::State& state) {
  const std::vector<SourceInput>& inputs = Inputs();
  for (auto _ : state) {
    state.PauseTiming();
    SourceInput first = inputs[0];
    state.ResumeTiming();
    // The index is built inside the timing, since finding items by name is part of the merge being
    // measured.
    absl::flat_hash_map<std::string, size_t> modules;
    for (size_t i = 0; i < first.modules.size(); ++i) modules.emplace(first.modules[i].name, i);
    // Sources go in ascending order, so paths are appended in that order and the last source with
    // an entry point wins.
    for (int s = 1; s < kSources; ++s) {
      MergeByName(
          first.modules, inputs[s].modules,
          [](ModuleInput& into, const ModuleInput& from) {
            into.paths.insert(into.paths.end(), from.paths.begin(), from.paths.end());
            if (from.entry_point) into.entry_point = from.entry_point;
          },
          modules);
    }
    // A separate index, because its positions refer to the configurations vector.
    absl::flat_hash_map<std::string, size_t> configurations;
    for (size_t i = 0; i < first.configurations.size(); ++i) {
      configurations.emplace(first.configurations[i].name, i);
    }
    for (int s = 1; s < kSources; ++s) {
      MergeByName(
          first.configurations, inputs[s].configurations,
          [](ConfigurationInput& into, const ConfigurationInput& from) {
            // Appended without removing repeats: a configuration found in two sources ends up with
            // COMMON twice.
            into.defines.insert(into.defines.end(), from.defines.begin(), from.defines.end());
          },
          configurations);
    }
    benchmark::DoNotOptimize(first);
    state.PauseTiming();
    // Emptied with the clock stopped, otherwise the destructor at the end of the iteration would
    // be timed. The two index maps are still freed inside the timing.
    first = SourceInput();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FlatHashMapMerge)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
