// How the animation's compile and load passes grow with their input, each at n and 4n: an
// expression of n constant terms folded to one value, a graph of n nodes compiled, a state
// machine of n states and transitions compiled, and a load whose objects name a chain of parent
// files of n objects each. Their peer is their own size
// times four: each should take about four times as long, not sixteen.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "animation/anim_definition_world.h"
#include "animation/compile/anim_compile_context.h"
#include "animation/compile/anim_graph_compile.h"
#include "animation/compile/test_node_classes.h"
#include "animation/expr/anim_expr_compiler.h"
#include "animation/names/anim_system.h"
#include "animation/runtime/anim_compiled_graph.h"
#include "animation/runtime/anim_expr_store.h"
#include "support/worlds/anim_expr_world.h"

namespace {

// The animation classes and an animation system that resolves them, as the program has them.
class DefinitionWorld {
 public:
  DefinitionWorld() : previous_(tsr::SetAnimSystem(&system_)) {
    system_.class_resolver = &walk_.registry();
  }
  ~DefinitionWorld() { tsr::SetAnimSystem(previous_); }
  DefinitionWorld(const DefinitionWorld&) = delete;
  DefinitionWorld& operator=(const DefinitionWorld&) = delete;

  tsr::ClassRegistry& registry() { return walk_.registry(); }
  tsr::RefPtr<tsr::BaseContainer> LoadText(const std::string& text) {
    tsr::ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
    tsr::CBufferInputStream stream(text.data(), text.size());
    tsr::RefPtr<tsr::BaseContainer> root;
    tsr::LoadContainer(&adapter, root, tsr::ResourceName(), &stream, &walk_.registry(), nullptr);
    return root;
  }

 private:
  tsr::test::ModuleWalk walk_{"AnimationModule"};
  tsr::AnimSystem system_;
  tsr::AnimSystem* previous_;
};

// "1 + 1 + ... + 1" of n terms.
void BM_ExpressionFold(benchmark::State& state) {
  tsr::test::AnimExprWorld world;
  std::string text = "1";
  for (int64_t i = 1; i < state.range(0); ++i) text += " + 1";
  for (auto _ : state) {
    tsr::AnimExprStore store;
    tsr::AnimExprCompileOptions options = world.Options();
    options.store = &store;
    benchmark::DoNotOptimize(world.Compile(text, tsr::kAnimExprInt, options));
  }
}

// Compiles a graph of one file whose one sheet holds `nodes` (container text) in every round.
void TimeSheetCompile(benchmark::State& state, const std::string& nodes) {
  DefinitionWorld world;
  tsr::test::TestNodeClasses classes(world.registry());
  tsr::RefPtr<tsr::BaseContainer> graph = world.LoadText(
      "AnimSrcGraph {\n GraphFilesResourceNames {\n  \"{00000000000000E9}graphs/t.agf\"\n }\n}\n");
  tsr::RefPtr<tsr::BaseContainer> file =
      world.LoadText("AnimSrcGraphFile {\n Sheets {\n  AnimSrcGraphSheet S {\n   Nodes {\n" +
                     nodes + "   }\n  }\n }\n}\n");
  const tsr::AnimGraphFileLoader load = [&](const tsr::ResourceName&) { return file; };
  for (auto _ : state) {
    tsr::AnimCompiledGraph compiled;
    tsr::AnimCompileContext context(&compiled);
    if (!tsr::CompileAnimGraph(*graph, compiled, context, nullptr, load)) {
      state.SkipWithError("the graph does not compile");
      break;
    }
  }
}

// A leaf, then n - 1 blends whose two children are earlier nodes.
void BM_GraphCompile(benchmark::State& state) {
  std::string nodes = "    TestLeaf N0 {\n    }\n";
  for (int64_t i = 1; i < state.range(0); ++i) {
    const std::string child = "N" + std::to_string(i / 2);
    nodes += "    TestBlend N" + std::to_string(i) + " {\n     Child \"" + child +
             "\"\n     Child2 \"" + child + "\"\n    }\n";
  }
  TimeSheetCompile(state, nodes);
}

// One state machine of n states, each with a transition to the next.
void BM_StateMachineCompile(benchmark::State& state) {
  std::string states, transitions;
  const int64_t count = state.range(0);
  for (int64_t i = 0; i < count; ++i) {
    const std::string name = "S" + std::to_string(i);
    states += "      AnimSrcNodeState " + name + " {\n       Child \"L\"\n      }\n";
    transitions += "      AnimSrcNodeTransition T" + std::to_string(i) + " {\n       FromState \"" +
                   name + "\"\n       ToState \"S" + std::to_string((i + 1) % count) +
                   "\"\n      }\n";
  }
  TimeSheetCompile(
      state, "    TestLeaf L {\n    }\n    AnimSrcNodeStateMachine M {\n     states {\n" + states +
                 "     }\n     transitions {\n" + transitions + "     }\n    }\n");
}

// n objects naming "f2.agr"; f2 to f4 hold n objects naming the next file, f5 one object.
void BM_DefinitionsLoad(benchmark::State& state) {
  DefinitionWorld world;
  tsr::test::TextFileSystem files;
  const int64_t count = state.range(0);
  auto objects = [count](const std::string& parent) {
    std::string text;
    for (int64_t i = 0; i < count; ++i) {
      char guid[17];
      std::snprintf(guid, sizeof(guid), "%016llX", static_cast<unsigned long long>(0x100 + i));
      text += "AnimSrcGraph G" + std::to_string(i) + " : \"{" + guid + "}" + parent + "\" {\n}\n";
    }
    return text;
  };
  for (int k = 2; k < 5; ++k) {
    files.Add("f" + std::to_string(k) + ".agr", objects("f" + std::to_string(k + 1) + ".agr"));
  }
  files.Add("f5.agr", "AnimSrcGraph {\n}\n");
  const std::string top = objects("f2.agr");
  for (auto _ : state) benchmark::DoNotOptimize(world.LoadText(top));
}

BENCHMARK(BM_ExpressionFold)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GraphCompile)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StateMachineCompile)->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefinitionsLoad)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
