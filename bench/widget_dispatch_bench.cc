// Event dispatch up a widget chain against Boost.Signals2 emitting the same chain: an event is
// raised on the innermost of 10 nested widgets, each with two attached handlers that do not
// handle it, so it bubbles to the root. The peer holds one signal per level with two slots and
// a combiner that calls every slot, and walks the levels the same way.
#include <benchmark/benchmark.h>

#include <boost/signals2.hpp>
#include <memory>
#include <vector>

#include "widgets/core/widget.h"
#include "widgets/events/widget_event.h"
#include "widgets/manager/widget_manager.h"

namespace {

constexpr int kLevels = 10;
constexpr int kEvents = 1000000;

class ContainerWidget : public tsr::Widget {
 public:
  int32_t GetChildCapacity() const override { return kUnlimitedChildren; }
};

class CountingHandler : public tsr::WidgetEventHandler {
 public:
  bool OnEvent(tsr::WidgetEvent& event) override {
    ++calls;
    return false;
  }
  int64_t calls = 0;
};

void BM_WidgetDispatch(benchmark::State& state) {
  tsr::WidgetManager manager;
  std::vector<tsr::RefPtr<tsr::Widget>> chain;
  std::vector<std::unique_ptr<CountingHandler>> handlers;
  for (int level = 0; level < kLevels; ++level) {
    chain.emplace_back(new ContainerWidget());
    if (level > 0) chain[level - 1]->AddChild(chain[level].Get());
    for (int i = 0; i < 2; ++i) {
      handlers.push_back(std::make_unique<CountingHandler>());
      chain[level]->AddHandler(handlers.back().get());
    }
  }
  tsr::Widget* leaf = chain.back().Get();
  for (auto _ : state) {
    tsr::WidgetEventMouseMove event(leaf, 1, 2);
    benchmark::DoNotOptimize(leaf->DispatchEvent(event));
  }
  state.counters["handler_calls"] = static_cast<double>(handlers[0]->calls);
  for (auto& widget : chain) widget->RemoveAllHandlers();
}
BENCHMARK(BM_WidgetDispatch)->Iterations(kEvents);

struct PeerEvent {
  int x;
  int y;
};

// Calls every slot and answers whether any handled the event, as a widget's handler list does.
struct AnyHandled {
  using result_type = bool;
  template <typename Iterator>
  bool operator()(Iterator first, Iterator last) const {
    bool handled = false;
    for (; first != last; ++first) handled |= *first;
    return handled;
  }
};

struct PeerNode {
  boost::signals2::signal<bool(PeerEvent&), AnyHandled> signal;
  PeerNode* parent = nullptr;
};

void BM_Signals2Chain(benchmark::State& state) {
  std::vector<std::unique_ptr<PeerNode>> chain;
  int64_t calls = 0;
  for (int level = 0; level < kLevels; ++level) {
    chain.push_back(std::make_unique<PeerNode>());
    if (level > 0) chain[level]->parent = chain[level - 1].get();
    for (int i = 0; i < 2; ++i) {
      chain[level]->signal.connect([&calls](PeerEvent&) {
        ++calls;
        return false;
      });
    }
  }
  PeerNode* leaf = chain.back().get();
  for (auto _ : state) {
    PeerEvent event{1, 2};
    bool handled = false;
    for (PeerNode* node = leaf; node != nullptr && !handled; node = node->parent) {
      handled = node->signal(event);
    }
    benchmark::DoNotOptimize(handled);
  }
  state.counters["handler_calls"] = static_cast<double>(calls / kLevels / 2);
}
BENCHMARK(BM_Signals2Chain)->Iterations(kEvents);

}  // namespace

BENCHMARK_MAIN();
