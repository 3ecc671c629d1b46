// Making the resource-import, entity data and script project descriptors:
// each registrator of those groups creates its descriptor, which joins a
// class registry and declares its variables, against GLib registering one
// GObject class per descriptor whose class_init installs the same variables
// as GParamSpecs (names, descriptions, ranges and defaults). GObject types
// cannot be unregistered, so each GLib round registers new type names.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gobject_peer_classes.h"
#include "reflection/classes/base_class.h"
#include "reflection/classes/class_registrator.h"
#include "reflection/classes/class_registry.h"
#include "system/core/base_item.h"

namespace {

bool IsDataClassGroup(uint64_t group_key) {
  return group_key == tsr::ClassHash("ResourceImportModule") ||
         group_key == tsr::ClassHash("EntityModule");
}

bool IsScriptProjectClass(const char* name) {
  return std::strcmp(name, "ScriptModulePathClass") == 0 ||
         std::strcmp(name, "ScriptConfigurationClass") == 0 ||
         std::strcmp(name, "ScriptProjectManagerSettings") == 0;
}

// The registrators of the measured descriptors, in list order.
const std::vector<const tsr::BaseClassRegistrator*>& Registrators() {
  static const std::vector<const tsr::BaseClassRegistrator*> found = [] {
    std::vector<const tsr::BaseClassRegistrator*> list;
    for (const tsr::BaseClassRegistrator* r = tsr::BaseClassRegistrator::GetFirst(); r;
         r = r->GetNext()) {
      if (IsDataClassGroup(r->GetGroupKey())) {
        list.push_back(r);
        continue;
      }
      if (r->GetGroupKey() != tsr::ClassHash("GameProject")) continue;
      std::unique_ptr<tsr::BaseClass> probe(r->CreateClass());
      if (probe && IsScriptProjectClass(probe->GetName())) list.push_back(r);
    }
    return list;
  }();
  return found;
}

void BM_DescriptorsFromRegistrators(benchmark::State& state) {
  const auto& registrators = Registrators();
  uint64_t variables = 0;
  for (auto _ : state) {
    tsr::ClassRegistry registry;
    std::vector<std::unique_ptr<tsr::BaseClass>> descriptors;
    descriptors.reserve(registrators.size());
    for (const tsr::BaseClassRegistrator* r : registrators) {
      descriptors.emplace_back(r->CreateClass());
      registry.AddClass(descriptors.back().get());
    }
    for (const auto& descriptor : descriptors) descriptor->RegisterVariables(&registry, nullptr);
    variables = 0;
    for (const auto& descriptor : descriptors) variables += descriptor->GetVariableCount();
    benchmark::DoNotOptimize(variables);
  }
  state.counters["classes"] = static_cast<double>(registrators.size());
  state.counters["variables"] = static_cast<double>(variables);
}
BENCHMARK(BM_DescriptorsFromRegistrators);

// The GObject peer of every measured descriptor, taken from declared descriptors once.
const std::vector<tsr::bench::GObjectPeerClass>& GObjectPeers() {
  static const std::vector<tsr::bench::GObjectPeerClass> peers = [] {
    std::vector<tsr::bench::GObjectPeerClass> classes;
    tsr::ClassRegistry registry;
    std::vector<std::unique_ptr<tsr::BaseClass>> descriptors;
    for (const tsr::BaseClassRegistrator* r : Registrators()) {
      descriptors.emplace_back(r->CreateClass());
      registry.AddClass(descriptors.back().get());
    }
    for (const auto& descriptor : descriptors) {
      descriptor->RegisterVariables(&registry, nullptr);
      classes.push_back(tsr::bench::DescribeForGObject(*descriptor));
    }
    return classes;
  }();
  return peers;
}

void BM_GObjectClassesWithParamSpecs(benchmark::State& state) {
  const std::vector<tsr::bench::GObjectPeerClass>& classes = GObjectPeers();
  // Type names must be new across the calibration runs of this function too.
  static uint64_t round = 0;
  char type_name[128];
  for (auto _ : state) {
    ++round;
    for (const tsr::bench::GObjectPeerClass& peer : classes) {
      std::snprintf(type_name, sizeof(type_name), "TsrBench%llu%s",
                    static_cast<unsigned long long>(round), peer.name.c_str());
      benchmark::DoNotOptimize(tsr::bench::RegisterGObjectPeer(peer, type_name));
    }
  }
  uint64_t properties = 0;
  for (const tsr::bench::GObjectPeerClass& peer : classes) properties += peer.properties.size();
  state.counters["classes"] = static_cast<double>(classes.size());
  state.counters["variables"] = static_cast<double>(properties);
}
BENCHMARK(BM_GObjectClassesWithParamSpecs);

}  // namespace

BENCHMARK_MAIN();
