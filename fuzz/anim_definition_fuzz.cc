// libFuzzer target: any bytes as a container file of animation definitions. Anim-set templates
// are compiled and looked up, instances are built against the first template, and graphs are
// compiled with their graph files taken from the same input (by name) and test node types; the
// state machines of a graph that compiles run a few updates. Sync tables are compiled and their
// lines map phases over a small animation.
// Parent files resolve under "$data:", the test data folder, through the disk file system.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "animation/animset/anim_set_instance.h"
#include "animation/animset/anim_set_source_classes.h"
#include "animation/animset/anim_set_template.h"
#include "animation/compile/anim_compile_context.h"
#include "animation/compile/anim_graph_compile.h"
#include "animation/compile/node_sub_objects.h"
#include "animation/compile/test_node_classes.h"
#include "animation/definitions/control_template_classes.h"
#include "animation/definitions/graph_classes.h"
#include "animation/names/anim_system.h"
#include "animation/runtime/anim_compiled_graph.h"
#include "animation/runtime/anim_eval_context.h"
#include "animation/runtime/anim_graph_control.h"
#include "animation/statemachine/anim_node_state_machine.h"
#include "animation/statemachine/state_machine_classes.h"
#include "animation/stream/anim_command_stream.h"
#include "animation/sync/anim_sync_table.h"
#include "animation/sync/sync_table_classes.h"
#include "formats/containers/container_input_adapter.h"
#include "formats/containers/load_container.h"
#include "support/reflection/declaration_dump.h"
#include "system/io/disk_file_system.h"
#include "system/io/stream.h"

namespace {

// Objects of one input that are compiled; the rest are only read.
constexpr uint32_t kMaxCompiled = 16;

struct AnimationWorld {
  tsr::test::ModuleWalk walk{"AnimationModule"};
  std::unique_ptr<tsr::test::TestNodeClasses> node_classes;
  tsr::AnimSystem system{1u << 24};
  tsr::DiskFileSystem files;
};

AnimationWorld& World() {
  static AnimationWorld* world = [] {
    auto* made = new AnimationWorld();
    made->node_classes = std::make_unique<tsr::test::TestNodeClasses>(made->walk.registry());
    made->system.class_resolver = &made->walk.registry();
    tsr::SetAnimSystem(&made->system);
    made->files.AddRoot("data", TSR_TEST_DATA_DIR);
    tsr::SetFileSystem(&made->files);
    return made;
  }();
  return *world;
}

bool IsA(const tsr::BaseContainer& container, uint32_t class_hash) {
  return container.GetClass() != nullptr && container.GetClass()->IsA(class_hash);
}

void LookUp(const tsr::AnimSetTemplate& compiled) {
  for (const char* path : {"Walk.fwd", "Walk.Default.fwd", "a.b", "a..b", ".", "x"}) {
    compiled.FlatIndex(compiled.FindAnimationByPath(path));
  }
  compiled.FindRbf("Arm");
}

// Updates run per compiled graph; variables keep their zero values.
constexpr uint32_t kUpdates = 4;

void RunStateMachines(tsr::AnimCompiledGraph& compiled) {
  std::vector<uint32_t> values(compiled.controlTemplate.variables.size() + 1, 0);
  tsr::AnimGraphControl control;
  control.controlTemplate = &compiled.controlTemplate;
  control.currentValues = values.data();
  control.previousValues = values.data();
  control.variableCount = static_cast<uint32_t>(compiled.controlTemplate.variables.size());
  tsr::AnimCommandStream stream;
  stream.Init(4096);
  for (tsr::AnimNode* node : compiled.nodes) {
    if (!node->IsA(tsr::AnimNodeStateMachine::kClassHash)) continue;
    int16_t handle = -1;
    for (uint32_t update = 0; update < kUpdates; ++update) {
      stream.Restart();
      tsr::AnimEvalContext context;
      context.graph = &compiled;
      context.stateStorage = &control;
      context.commands = &stream;
      context.deltaTime = context.globalDeltaTime = 0.1f;
      context.stateHandle = handle;
      context.EvaluateNode(node);
      handle = context.returnedState;
      control.ReclaimUnusedStates();
    }
  }
}

// The node sub-objects of the input, compiled against one compiled graph as a node would.
void CompileSubObjects(const tsr::GenericArray<tsr::RefPtr<tsr::BaseContainer>>& created,
                       uint32_t count, tsr::AnimCompileContext& context) {
  for (uint32_t i = 0; i < count; ++i) {
    const tsr::BaseContainer& object = *created[i];
    if (IsA(object, tsr::AnimSrcIkBindingClass::kClassHash)) {
      tsr::IkBindingRef binding;
      tsr::ResolveIkBinding(object, context.graph->controlTemplate, binding);
    } else if (IsA(object, tsr::AnimSrcIkTargetBindingClass::kClassHash)) {
      tsr::IkTargetBindingRef binding;
      tsr::ResolveIkTargetBinding(object, context, binding);
    } else if (IsA(object, tsr::AnimSrcVarCmdTempStorageClass::kClassHash)) {
      tsr::CachedVarCmdBinding binding;
      tsr::BindCachedVarsAndCommands(object, context, binding);
    } else if (IsA(object, tsr::AnimSrcNodePredictionClass::kClassHash)) {
      tsr::RegisterPrediction(object, context);
    }
  }
}

void MapSyncLines(const tsr::AnimSyncTable& table) {
  tsr::AnimData data;
  data.length = 1.2f;
  for (const tsr::AnimSyncLine& line : table.lines) {
    data.events.clear();
    for (uint32_t i = 0; i < line.pointCount; ++i) {
      tsr::AnimDataEvent event;
      event.name = line.eventIds[i];
      event.time = 0.1f * static_cast<float>(i + 1);
      data.events.push_back(event);
    }
    for (float phase : {0.0f, 0.3f, 0.99f}) {
      data.SyncTimeToPhase(&line, data.SyncPhaseToTime(&line, phase));
      tsr::SyncLineState state{.cycles = 1,
                               .length = data.length,
                               .phase = phase,
                               .line = &line,
                               .events = data.events.data(),
                               .eventCount = static_cast<uint32_t>(data.events.size())};
      const float time = tsr::SyncLineLocateSegment(state);
      if (time != tsr::kSyncLocateFailed) tsr::SyncLinePhaseAtTime(state, time + 0.5f);
    }
  }
}

// The declarations live in the global allocator's pages, which the leak check does not scan:
// a world left standing at exit would show its declarations' default texts as leaks. This
// handler, registered after the sanitizer's own, runs before its check.
void DestroyWorld() {
  AnimationWorld& world = World();
  tsr::SetFileSystem(nullptr);
  tsr::SetAnimSystem(nullptr);
  delete &world;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  World();
  std::atexit(DestroyWorld);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AnimationWorld& world = World();
  tsr::ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
  tsr::CBufferInputStream stream(data, size);
  tsr::RefPtr<tsr::BaseContainer> root;
  tsr::GenericArray<tsr::RefPtr<tsr::BaseContainer>> created;
  tsr::LoadContainer(&adapter, root, tsr::ResourceName(), &stream, &world.walk.registry(),
                     &created);

  tsr::AnimCompileContext context;
  tsr::AnimSetTemplate first_template;
  bool has_template = false;
  const uint32_t count = created.Count() < kMaxCompiled ? created.Count() : kMaxCompiled;
  for (uint32_t i = 0; i < count; ++i) {
    const tsr::BaseContainer& object = *created[i];
    if (IsA(object, tsr::AnimSetTemplateSourceClass::kClassHash)) {
      // The first template that builds stays for the instances below; later ones are only
      // built and looked up.
      tsr::AnimSetTemplate compiled;
      tsr::AnimSetTemplate& target = has_template ? compiled : first_template;
      const bool built = target.Build(object, context);
      if (built) LookUp(target);
      has_template = has_template || built;
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    const tsr::BaseContainer& object = *created[i];
    if (IsA(object, tsr::AnimSetInstanceSourceClass::kClassHash)) {
      tsr::AnimSetInstance instance;
      instance.Build(object, first_template, context);
      instance.GetAnimationById(first_template.FindAnimationByPath("Walk.Default.fwd"));
    } else if (IsA(object, tsr::AnimSrcGraphClass::kClassHash)) {
      // Graph files come from the same input, by their object names.
      auto files = [&created](const tsr::ResourceName& name) -> tsr::RefPtr<tsr::BaseContainer> {
        const tsr::DynStringBase& path = tsr::ResourceName::GetPath(name);
        for (uint32_t j = 0; j < created.Count(); ++j) {
          if (tsr::ResourceName::GetPath(created[j]->GetName()) == path.c_str()) return created[j];
        }
        return nullptr;
      };
      tsr::AnimCompiledGraph compiled;
      tsr::AnimCompileContext graph_context(&compiled);
      if (tsr::CompileAnimGraph(object, compiled, graph_context,
                                has_template ? &first_template : nullptr, files)) {
        RunStateMachines(compiled);
      }
      CompileSubObjects(created, count, graph_context);
    } else if (IsA(object, tsr::AnimSrcSyncTableClass::kClassHash)) {
      tsr::AnimSyncTable table;
      tsr::BuildAnimSyncTable(object, table, context);
      MapSyncLines(table);
    }
  }
  return 0;
}
