// Sending FRAME to 10^4 entities of 8 components each, half of which ask for
// FRAME, against Boost.Signals2 with the same four slots connected per entity.
//
// Every handler adds the time slice to its own total, so that one frame sent
// before timing shows that both sides reach every receiver exactly once.

#include <benchmark/benchmark.h>

#include <boost/signals2/signal.hpp>
#include <memory>
#include <vector>

#include "entity_runtime/components/entity_component.h"
#include "entity_runtime/entities/entity.h"

namespace {

constexpr int kEntities = 10000;
constexpr int kComponents = 8;
constexpr int kReceivers = kEntities * kComponents / 2;
constexpr float kTimeSlice = 0.016f;

// Both sides must have delivered exactly one time slice to every receiver.
bool EachTotalIs(const std::vector<float>& totals, float expected) {
  for (float total : totals) {
    if (total != expected) return false;
  }
  return true;
}

class CountingComponent : public tsr::EntityComponent {
 public:
  CountingComponent(uint32_t mask, float* total) : mask_(mask), total_(total) {}
  uint32_t GetEventMask() const override { return mask_; }
  void OnFrame(tsr::Entity* entity, float time_slice) override { *total_ += time_slice; }

 private:
  uint32_t mask_;
  float* total_;
};

void BM_EntitySendFrame(benchmark::State& state) {
  std::vector<float> totals(kReceivers, 0.0f);
  float unused = 0.0f;
  std::vector<tsr::Entity*> entities;
  int receiver = 0;
  for (int i = 0; i < kEntities; ++i) {
    auto* e = new tsr::Entity();
    for (int c = 0; c < kComponents; ++c) {
      const bool frame = c % 2 == 0;
      const uint32_t mask = frame ? tsr::EntityEvents::FRAME : tsr::EntityEvents::INIT;
      e->AddComponent(new CountingComponent(mask, frame ? &totals[receiver++] : &unused));
    }
    e->OnEventMaskChanged(e->GetOwnEventMask());
    entities.push_back(e);
  }
  for (tsr::Entity* e : entities) e->SendEvent(tsr::FrameEvent{kTimeSlice});
  if (!EachTotalIs(totals, kTimeSlice) || unused != 0.0f) state.SkipWithError("wrong delivery");
  for (auto _ : state) {
    for (tsr::Entity* e : entities) e->SendEvent(tsr::FrameEvent{kTimeSlice});
  }
  benchmark::DoNotOptimize(totals.data());
  for (tsr::Entity* e : entities) e->Delete();
}
BENCHMARK(BM_EntitySendFrame)->Unit(benchmark::kMicrosecond);

struct SignalEntity {
  boost::signals2::signal<void(float)> frame;
};

void BM_Signals2Frame(benchmark::State& state) {
  std::vector<float> totals(kReceivers, 0.0f);
  std::vector<std::unique_ptr<SignalEntity>> entities;
  int receiver = 0;
  for (int i = 0; i < kEntities; ++i) {
    auto e = std::make_unique<SignalEntity>();
    for (int c = 0; c < kComponents / 2; ++c) {
      float* total = &totals[receiver++];
      e->frame.connect([total](float t) { *total += t; });
    }
    entities.push_back(std::move(e));
  }
  for (auto& e : entities) e->frame(kTimeSlice);
  if (!EachTotalIs(totals, kTimeSlice)) state.SkipWithError("wrong delivery");
  for (auto _ : state) {
    for (auto& e : entities) e->frame(kTimeSlice);
  }
  benchmark::DoNotOptimize(totals.data());
}
BENCHMARK(BM_Signals2Frame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
