// Sending FRAME to 10^4 entities of 8 components each, half of which ask for
// FRAME, against Boost.Signals2 with the same four slots connected per entity.

#include <benchmark/benchmark.h>

#include <boost/signals2/signal.hpp>
#include <memory>
#include <vector>

#include "entity/runtime/entity.h"
#include "entity/runtime/entity_component.h"

namespace {

constexpr int kEntities = 10000;
constexpr int kComponents = 8;

class CountingComponent : public tsr::EntityComponent {
 public:
  CountingComponent(uint32_t mask, float* sum) : mask_(mask), sum_(sum) {}
  uint32_t GetEventMask() const override { return mask_; }
  void OnFrame(tsr::Entity* entity, float time_slice) override { *sum_ += time_slice; }

 private:
  uint32_t mask_;
  float* sum_;
};

void BM_EntitySendFrame(benchmark::State& state) {
  float sum = 0.0f;
  std::vector<tsr::Entity*> entities;
  for (int i = 0; i < kEntities; ++i) {
    auto* e = new tsr::Entity();
    for (int c = 0; c < kComponents; ++c) {
      const uint32_t mask = c % 2 == 0 ? tsr::EntityEvents::FRAME : tsr::EntityEvents::INIT;
      e->AddComponent(new CountingComponent(mask, &sum));
    }
    e->OnEventMaskChanged(e->GetOwnEventMask());
    entities.push_back(e);
  }
  for (auto _ : state) {
    for (tsr::Entity* e : entities) e->SendEvent(tsr::FrameEvent{0.016});
  }
  benchmark::DoNotOptimize(sum);
  for (tsr::Entity* e : entities) e->Delete();
}
BENCHMARK(BM_EntitySendFrame)->Unit(benchmark::kMicrosecond);

struct SignalEntity {
  boost::signals2::signal<void(float)> frame;
};

void BM_Signals2Frame(benchmark::State& state) {
  float sum = 0.0f;
  std::vector<std::unique_ptr<SignalEntity>> entities;
  for (int i = 0; i < kEntities; ++i) {
    auto e = std::make_unique<SignalEntity>();
    for (int c = 0; c < kComponents / 2; ++c) e->frame.connect([&sum](float t) { sum += t; });
    entities.push_back(std::move(e));
  }
  for (auto _ : state) {
    for (auto& e : entities) e->frame(0.016f);
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_Signals2Frame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
