// Making the weather and lens flare classes at start-up: our descriptors created from the
// registrator list and filled by RegisterVariables (declarations with parsed defaults, name
// index, categories, curve records and object classes), against GLib registering equivalent
// GObject classes whose class_init installs the same variables as GParamSpecs (name, blurb,
// range and default). GObject types cannot be unregistered, so each of its iterations registers
// new type names; both sides run the same fixed number of iterations.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "gobject_peer_classes.h"
#include "reflection/classes/base_class.h"
#include "reflection/classes/class_registrator.h"
#include "reflection/classes/class_registry.h"

namespace {

using tsr::BaseClass;
using tsr::BaseClassRegistrator;

constexpr int kIterations = 3000;

bool IsOurGroup(const BaseClassRegistrator* registrator) {
  const uint64_t key = registrator->GetGroupKey();
  return key == tsr::ClassHash("WeatherModule") || key == tsr::ClassHash("LensFlaresModule");
}

// Every descriptor of the two groups, in list order, added to `registry`.
void MakeDescriptors(tsr::ClassRegistry& registry,
                     std::vector<std::unique_ptr<BaseClass>>& descriptors) {
  for (const BaseClassRegistrator* r = BaseClassRegistrator::GetFirst(); r; r = r->GetNext()) {
    if (!IsOurGroup(r)) continue;
    descriptors.emplace_back(r->CreateClass());
    registry.AddClass(descriptors.back().get());
  }
}

// Every descriptor of the two groups in list order, declared against one registry.
void CreateAndDeclare(benchmark::State& state) {
  size_t variables = 0;
  for (auto _ : state) {
    tsr::ClassRegistry registry;
    std::vector<std::unique_ptr<BaseClass>> descriptors;
    MakeDescriptors(registry, descriptors);
    for (const std::unique_ptr<BaseClass>& descriptor : descriptors) {
      descriptor->RegisterVariables(&registry, nullptr);
      variables += descriptor->GetVariableCount();
    }
    benchmark::DoNotOptimize(descriptors.data());
  }
  state.counters["variables"] = static_cast<double>(variables) / state.iterations();
}
BENCHMARK(CreateAndDeclare)->Iterations(kIterations)->Unit(benchmark::kMicrosecond);

// The GObject classes mirror our declarations, read once from a registered copy.
const std::vector<tsr::bench::GObjectPeerClass>& Models() {
  static const std::vector<tsr::bench::GObjectPeerClass> models = [] {
    std::vector<tsr::bench::GObjectPeerClass> out;
    tsr::ClassRegistry registry;
    std::vector<std::unique_ptr<BaseClass>> descriptors;
    MakeDescriptors(registry, descriptors);
    for (const std::unique_ptr<BaseClass>& descriptor : descriptors) {
      descriptor->RegisterVariables(&registry, nullptr);
      out.push_back(tsr::bench::DescribeForGObject(*descriptor));
    }
    return out;
  }();
  return models;
}

void GObjectClasses(benchmark::State& state) {
  const std::vector<tsr::bench::GObjectPeerClass>& models = Models();
  static unsigned serial = 0;
  char type_name[96];
  for (auto _ : state) {
    ++serial;
    for (const tsr::bench::GObjectPeerClass& model : models) {
      std::snprintf(type_name, sizeof(type_name), "%s_%u", model.name.c_str(), serial);
      benchmark::DoNotOptimize(tsr::bench::RegisterGObjectPeer(model, type_name));
    }
  }
}
BENCHMARK(GObjectClasses)->Iterations(kIterations)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
