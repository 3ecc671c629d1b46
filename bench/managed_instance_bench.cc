// The life of one managed script object: made, held by a strong and a weak reference, released
// by its last strong reference while the weak one reads null, then the weak one let go. Against
// std::make_shared with a std::weak_ptr doing the same, for an object of the same payload.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/types/script_class.h"
#include "script/values/value_rules.h"
#include "support/script/script_module.h"

namespace tsr {
namespace {

// A class with two members, as small script classes are.
struct ScriptWorld {
  ScriptWorld() {
    type = module.AddManagedClass("Payload");
    module.AddMember(type, "number", module.root()->intType);
    module.AddMember(type, "ratio", module.root()->floatType);
  }

  test::ScriptModule module;
  ManagedClass* type = nullptr;
};

void RunScriptLife(benchmark::State& state, int16_t cache_limit) {
  ScriptWorld world;
  world.type->freeInstanceLimit = cache_limit;
  for (auto _ : state) {
    Instance* instance = world.type->NewInstance(false);
    RefPtr<ManagedInstance> strong = MakeInstanceRef(instance);
    void* weak = nullptr;
    AssignWeakRef(&weak, instance);
    strong.Release();
    benchmark::DoNotOptimize(GetTrackedInstance(static_cast<WeakPtrTracker*>(weak)));
    AssignWeakRef(&weak, nullptr);
  }
  // The cache must be empty before the class goes.
  world.type->freeInstanceLimit = 0;
  while (world.type->freeInstanceCount > 0) world.type->NewInstance(false)->DeleteObject();
}

void BM_ManagedInstance(benchmark::State& state) {
  RunScriptLife(state, 0);
}
BENCHMARK(BM_ManagedInstance);

// Freed instances kept by the class and reused.
void BM_ManagedInstanceCached(benchmark::State& state) {
  RunScriptLife(state, 16);
}
BENCHMARK(BM_ManagedInstanceCached);

struct Payload {
  int32_t number = 0;
  float ratio = 0.0f;
};

void BM_SharedPtr(benchmark::State& state) {
  for (auto _ : state) {
    std::shared_ptr<Payload> strong = std::make_shared<Payload>();
    std::weak_ptr<Payload> weak = strong;
    strong.reset();
    benchmark::DoNotOptimize(weak.lock());
    weak.reset();
  }
}
BENCHMARK(BM_SharedPtr);

}  // namespace
}  // namespace tsr

BENCHMARK_MAIN();
