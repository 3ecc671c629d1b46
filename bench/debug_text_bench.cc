// Screen texts coming and going in a populated list: each step creates a text, moves one listed
// text to a new priority and releases the new text. Our sorted GenericArray (what the renderer
// walks) against absl::btree_set with the same order. Both make and free the same script objects,
// so the difference is the list.

#include <absl/container/btree_set.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "script/registration/script_registrator.h"
#include "script/types/script_class.h"
#include "scriptapi/debug_text/debug_text.h"
#include "scriptapi/debug_text/debug_text_classes.h"
#include "scriptapi/debug_text/debug_text_list.h"
#include "scriptapi/debug_text/debug_text_natives.h"
#include "scriptapi/debug_text/debug_text_order.h"
#include "support/script/script_module.h"

namespace tsr {
namespace {

// A fixed sequence: both sides see the same priorities and colours.
class Sequence {
 public:
  uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }

 private:
  uint32_t state_ = 12345;
};

class Module {
 public:
  Module() {
    ScriptRegistratorArgs args{nullptr, m_.module(), kScriptRegistratorBind};
    DebugTextClassRegistrator.Declare(args);
    DebugTextScreenSpaceClassRegistrator.Declare(args);
    for (const char* name : {"DebugText", "DebugTextScreenSpace"}) {
      m_.module()->FindClass(name)->typeFlags &= ~TYPE_NATIVE;
    }
    DebugTextClassRegistrator.Link(args);
    DebugTextScreenSpaceClassRegistrator.Link(args);
  }

 private:
  test::ScriptModule m_;
};

struct ScreenOrder {
  bool operator()(const DebugText* a, const DebugText* b) const {
    return DebugTextBefore(a, b, DebugTextOrder::kScreen);
  }
};

DebugText* ListedText(DebugTextList& list, Sequence& seq) {
  return CreateDebugTextScreenSpace(&list, "text", 0, Vector2{0, 0}, 16, 0, seq.Next() % 4,
                                    static_cast<int32_t>(seq.Next() % 16));
}

// The same object without a list, for the peer to keep.
DebugText* UnlistedText(Sequence& seq) {
  DebugTextInit init{nullptr, "text", 16, seq.Next() % 4, static_cast<int32_t>(seq.Next() % 16)};
  Instance* made = LinkedDebugTextScreenSpaceClass()->AllocateInstance(&init, 0);
  auto* text = static_cast<DebugText*>(made);
  AddReference(text);
  return text;
}

void BM_SortedList(benchmark::State& state) {
  Module module;
  DebugTextList list(16, 8, 16);
  Sequence seq;
  std::vector<DebugText*> resident;
  for (int64_t i = 0; i < state.range(0); ++i) resident.push_back(ListedText(list, seq));
  for (auto _ : state) {
    DebugText* made = ListedText(list, seq);
    resident[seq.Next() % resident.size()]->SetPriority(static_cast<int32_t>(seq.Next() % 16));
    ReleaseReference(made);
  }
  benchmark::DoNotOptimize(list.screenTexts.Data());
  for (DebugText* text : resident) ReleaseReference(text);
}

void BM_BtreeSet(benchmark::State& state) {
  Module module;
  absl::btree_set<DebugText*, ScreenOrder> set;
  Sequence seq;
  std::vector<DebugText*> resident;
  for (int64_t i = 0; i < state.range(0); ++i) {
    resident.push_back(UnlistedText(seq));
    set.insert(resident.back());
  }
  for (auto _ : state) {
    DebugText* made = UnlistedText(seq);
    set.insert(made);
    DebugText* moved = resident[seq.Next() % resident.size()];
    const auto priority = static_cast<int32_t>(seq.Next() % 16);
    if (priority != moved->priority) {
      set.erase(moved);
      moved->priority = priority;
      set.insert(moved);
    }
    set.erase(made);
    ReleaseReference(made);
  }
  benchmark::DoNotOptimize(set.size());
  for (DebugText* text : resident) {
    set.erase(text);
    ReleaseReference(text);
  }
}

BENCHMARK(BM_SortedList)->Arg(1000)->Arg(3000)->Arg(10000);
BENCHMARK(BM_BtreeSet)->Arg(1000)->Arg(3000)->Arg(10000);

}  // namespace
}  // namespace tsr

BENCHMARK_MAIN();
