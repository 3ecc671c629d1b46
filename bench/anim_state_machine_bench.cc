// A 4-state machine with 6 transitions on an int and a float variable, run for 10^4 instances
// of one compiled graph per frame with the variables changing so that blends keep running;
// against a hand-written switch over the same states, conditions and blend weights. Both
// append their Blend commands to a command stream.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "animation/runtime/anim_compiled_graph.h"
#include "animation/runtime/anim_eval_context.h"
#include "animation/runtime/anim_graph_control.h"
#include "animation/statemachine/anim_node_state_machine.h"
#include "animation/stream/anim_command_stream.h"
#include "support/worlds/anim_expr_world.h"

namespace {

using tsr::AnimExpr;

constexpr int kInstances = 10000;
constexpr int kWarmUpFrames = 3;

class IdleLeaf : public tsr::AnimNode {
 public:
  void Evaluate(tsr::AnimEvalContext&) override {}
};

struct Rule {
  int16_t from;
  int16_t to;
  const char* condition;
  float duration;
};

// speed (float, variable 0) and gear (int, variable 1) drive the machine.
constexpr Rule kRules[] = {
    {0, 1, "speed > 0.5", 0.3f}, {1, 0, "speed < 0.3", 0.3f}, {1, 2, "speed > 2.0", 0.2f},
    {2, 1, "speed < 1.8", 0.2f}, {-1, 3, "gear == 3", 0.5f},  {3, 0, "gear != 3", 0.4f},
};

float Speed(int instance, int frame) {
  return 1.2f + 1.3f * std::sin(0.05f * static_cast<float>(frame + instance));
}
int32_t Gear(int instance, int frame) {
  return ((frame + instance) / 40) % 4;
}

class World {
 public:
  World() {
    exprs.AddVariable("speed", tsr::kAnimVariableFloat);
    exprs.AddVariable("gear", tsr::kAnimVariableInt);
    graph.controlTemplate = exprs.control_template;
    int32_t leaves[4];
    for (int32_t& leaf : leaves) leaf = graph.AddNode(graph.MakeNode<IdleLeaf>());
    machine = graph.MakeNode<tsr::AnimNodeStateMachine>();
    for (int i = 0; i < 4; ++i) {
      auto* state = graph.MakeNode<tsr::AnimNodeState>();
      state->child = leaves[i];
      machine->stateNodes.push_back(graph.AddNode(state));
      machine->startConditions.emplace_back(tsr::kAnimExprInt);
    }
    for (const Rule& rule : kRules) {
      tsr::StateMachineTransition& t = machine->transitions.emplace_back();
      t.from = rule.from;
      t.to = rule.to;
      // A state may not re-enter itself; the hand-written machine stays put the same way.
      t.reentering = 1;
      t.blendFunction = 0;
      t.condition = exprs.Compile(rule.condition, tsr::kAnimExprInt);
      t.duration = exprs.Compile(std::to_string(rule.duration), tsr::kAnimExprFloat);
    }
    machine->FinishTransitions();
    graph.AddNode(machine);
  }

  tsr::test::AnimExprWorld exprs;
  tsr::AnimCompiledGraph graph;
  tsr::AnimNodeStateMachine* machine = nullptr;
};

// The variables and the machine's handle sit just before the storage's first fields, as an
// instance object keeps them, rather than a cache line away behind the storage's pages.
struct Instance {
  uint32_t values[2] = {};
  int16_t handle = -1;
  tsr::AnimGraphControl control;
};

void BM_CompiledStateMachine(benchmark::State& bench) {
  World world;
  // The instances side by side, as the hand-written ones are.
  auto instances = std::make_unique<Instance[]>(kInstances);
  for (int i = 0; i < kInstances; ++i) {
    Instance& instance = instances[i];
    instance.control.controlTemplate = &world.graph.controlTemplate;
    instance.control.currentValues = instance.values;
    instance.control.previousValues = instance.values;
    instance.control.variableCount = 2;
  }
  tsr::AnimCommandStream stream;
  stream.Init(4096);
  int frame = 0;
  auto run_frame = [&] {
    for (int i = 0; i < kInstances; ++i) {
      Instance& instance = instances[i];
      const float speed = Speed(i, frame);
      std::memcpy(&instance.values[0], &speed, sizeof(speed));
      instance.values[1] = static_cast<uint32_t>(Gear(i, frame));
      stream.Restart();
      tsr::AnimEvalContext context;
      context.graph = &world.graph;
      context.stateStorage = &instance.control;
      context.commands = &stream;
      context.deltaTime = context.globalDeltaTime = 1.0f / 30.0f;
      context.stateHandle = instance.handle;
      context.EvaluateNode(world.machine);
      instance.handle = context.returnedState;
      instance.control.ReclaimUnusedStates();
    }
    ++frame;
  };
  // The first frames give every instance its storage pages; measured is the steady state.
  for (int warm = 0; warm < kWarmUpFrames; ++warm) run_frame();
  for (auto _ : bench) {
    run_frame();
    benchmark::ClobberMemory();
  }
  bench.SetItemsProcessed(bench.iterations() * kInstances);
}

// The same machine written by hand.
struct HandBlend {
  float elapsed;
  float duration;
};

struct HandInstance {
  int state = -1;
  float time = 0.0f;
  HandBlend blends[tsr::kAnimMaxStateBlends];
  int blend_count = 0;
};

void AppendBlend(tsr::AnimCommandStream& stream, float weight, uint8_t flags) {
  uint8_t* command = stream.Alloc(16);
  if (command == nullptr) return;
  command[3] = tsr::Blend;
  std::memcpy(command + 8, &weight, sizeof(weight));
  command[12] = flags;
  command[13] = 0;
}

int HandTransition(int state, float speed, int32_t gear, float* duration) {
  switch (state) {
    case 0:
      if (speed > 0.5f) return *duration = 0.3f, 1;
      break;
    case 1:
      if (speed < 0.3f) return *duration = 0.3f, 0;
      if (speed > 2.0f) return *duration = 0.2f, 2;
      break;
    case 2:
      if (speed < 1.8f) return *duration = 0.2f, 1;
      break;
    case 3:
      if (gear != 3) return *duration = 0.4f, 0;
      return -1;  // the any-state rule leads here; staying is not a transition
  }
  if (gear == 3) return *duration = 0.5f, 3;
  return -1;
}

void UpdateHand(HandInstance& instance, float speed, int32_t gear, float dt,
                tsr::AnimCommandStream& stream) {
  const bool first = instance.state < 0;
  if (first) instance.state = 0;
  instance.time += dt;
  float duration = 0.0f;
  const int target = HandTransition(instance.state, speed, gear, &duration);
  if (target >= 0 && !(first && instance.state == 0 && target == 3 && gear == 3)) {
    for (int i = std::min(instance.blend_count, static_cast<int>(tsr::kAnimMaxStateBlends) - 1);
         i > 0; --i) {
      instance.blends[i] = instance.blends[i - 1];
    }
    instance.blends[0] = {dt, duration};
    instance.blend_count =
        std::min(instance.blend_count + 1, static_cast<int>(tsr::kAnimMaxStateBlends));
    instance.state = target;
    instance.time = 0.0f;
  }
  float weight = 1.0f;
  for (int i = 0; i < instance.blend_count; ++i) {
    HandBlend& blend = instance.blends[i];
    blend.elapsed += dt;
    if (blend.elapsed >= blend.duration) {
      instance.blend_count = i;
      break;
    }
    weight *= 1.0f - blend.elapsed / blend.duration;
    AppendBlend(stream, weight, 0x33);
  }
}

void BM_HandWrittenSwitch(benchmark::State& bench) {
  std::vector<HandInstance> instances(kInstances);
  tsr::AnimCommandStream stream;
  stream.Init(4096);
  int frame = 0;
  auto run_frame = [&] {
    for (int i = 0; i < kInstances; ++i) {
      stream.Restart();
      UpdateHand(instances[i], Speed(i, frame), Gear(i, frame), 1.0f / 30.0f, stream);
    }
    ++frame;
  };
  for (int warm = 0; warm < kWarmUpFrames; ++warm) run_frame();
  for (auto _ : bench) {
    run_frame();
    benchmark::ClobberMemory();
  }
  bench.SetItemsProcessed(bench.iterations() * kInstances);
}

BENCHMARK(BM_CompiledStateMachine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandWrittenSwitch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
