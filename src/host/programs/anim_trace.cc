// tsr_anim_trace: runs an animation graph from a text file update by update and prints what
// comes out: the state its machine is in, the Blend weights of the command stream and the local
// pose of every bone as the reference pose executor makes it. The graph's leaves are
// "LoopedSample" nodes defined here (Animation: 0 or 1), a stand-in for the node library's
// source node; the two animations they play and the 3-bone skeleton are made here too.
//
//   tsr_anim_trace GRAPH.agr [UPDATES [SCHEDULE]]
//
// SCHEDULE sets the graph's "speed" from an update on: "1=0,3=1,8=0" (the default) holds 0 for
// updates 1 and 2, 1 from 3 to 7 and 0 from 8. Each update is 0.1 seconds. Graph files named by
// the graph are read from the graph's folder by their file name.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "animation/animation_module.h"
#include "animation/animation_registrators.h"
#include "animation/compile/anim_compile_context.h"
#include "animation/compile/anim_graph_compile.h"
#include "animation/definitions/anim_src_node.h"
#include "animation/names/anim_system.h"
#include "animation/pose/reference_pose_executor.h"
#include "animation/resource/anim_data.h"
#include "animation/runtime/anim_compiled_graph.h"
#include "animation/runtime/anim_eval_context.h"
#include "animation/runtime/anim_graph_control.h"
#include "animation/statemachine/anim_node_state_machine.h"
#include "animation/stream/anim_command_stream.h"
#include "formats/containers/container_input_adapter.h"
#include "formats/containers/load_container.h"
#include "host/host_engine.h"
#include "reflection/variables/variable_table.h"
#include "system/io/stream.h"
#include "visual/objects/skeleton/skeleton.h"

namespace tsr {
namespace {

constexpr float kStep = 0.1f;
constexpr uint32_t kMaxUpdates = 10000;
constexpr uint32_t kStreamBytes = 4096;
constexpr const char* kBoneNames[] = {"root", "spine", "head"};

// Bone b moves along x by `reach` * b over the animation and turns about z by `turn` degrees.
AnimData MakeAnimation(float length, float reach, float turn) {
  AnimData data;
  data.length = length;
  for (uint16_t bone = 0; bone < 3; ++bone) {
    AnimBoneTrack track;
    track.bone = bone;
    // A quaternion takes half the angle in radians, hence 360 and not 180: a turn of 20 degrees
    // gives 0.1745, so z is 0.1736 and w 0.9848.
    const float half = turn * 3.14159265f / 360.0f;
    track.keys.push_back({0.0f, {0, 0, 0, 1}, {0, 0, 0}});
    // The bone's index scales the reach, so bone 0 stays in place; with a reach of 0.5, bone 1
    // ends at x 0.5 and bone 2 at 1.0.
    track.keys.push_back(
        {length, {0, 0, std::sin(half), std::cos(half)}, {reach * bone, 0.0f, 0.0f}});
    data.tracks.push_back(track);
  }
  return data;
}

class TraceAnimations : public AnimPoseSource {
 public:
  const AnimData* GetAnimation(uint32_t index) const override {
    // Null for an index past the table is what CreateRuntimeNode relies on to refuse a bad
    // "Animation" value.
    return index < 2 ? &animations_[index] : nullptr;
  }

 private:
  AnimData animations_[2] = {MakeAnimation(0.8f, 0.5f, 20.0f), MakeAnimation(0.5f, 2.0f, -60.0f)};
};

// Samples its animation at the time its parent hands down, looped over the animation's length.
class LoopedSampleNode : public AnimNode {
 public:
  LoopedSampleNode(uint32_t animation, float length) : animation_(animation), length_(length) {}

  void Evaluate(AnimEvalContext& context) override {
    // The remainder makes the loop: with a length of 0.8, a sum of 0.85 samples at 0.05. The
    // length must not be zero, or the remainder is not a number.
    const float time = std::fmod(context.upperTime + context.deltaTime, length_);
    // The command takes 40 bytes, with the animation index at byte 8 and the time at byte 12. When
    // the stream gives no room, the node adds nothing for this update.
    uint8_t* command = context.AppendCommand(SampleAnimation, 40);
    if (command == nullptr) return;
    std::memcpy(command + 8, &animation_, sizeof(animation_));
    std::memcpy(command + 12, &time, sizeof(time));
  }

 private:
  uint32_t animation_;
  float length_;
};

// Descriptor of the leaf node. It keeps only a reference to the animations and passes it on to
// each container it creates, so the animations must outlive both; Run declares them first for
// that.
class LoopedSampleClass : public AnimSrcNodeClass {
 public:
  explicit LoopedSampleClass(const TraceAnimations& animations)
      : AnimSrcNodeClass("LoopedSample", nullptr), animations(animations) {}

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override {
    // The row carries the address of the static animation_index, through which LoopedSample later
    // reads its value. The variables must therefore be registered before a graph is loaded.
    const VariableRow kRows[] = {
        {.type = VariableType::kInteger,
         .name = "Animation",
         .default_text = "0",
         .index = &animation_index},
    };
    RegisterVariableRows<AnimSrcNodeClass>(*this, registry, parent, kRows, &FindObjectClass);
  }
  RefPtr<BaseContainer> CreateContainer(const ResourceName& name) override;

  const TraceAnimations& animations;
  inline static uint32_t animation_index = kNotFound;
};

class LoopedSample : public AnimSrcNode {
 public:
  LoopedSample(LoopedSampleClass* node_class, const ResourceName& name)
      : AnimSrcNode(node_class, name), animations_(node_class->animations) {}

  AnimNode* CreateRuntimeNode(AnimNodeArena& allocator, AnimCompileContext& context) override {
    // The cast lets one upper bound check cover negative values too: -1 becomes 4294967295, which
    // GetAnimation answers with null.
    const auto index = static_cast<uint32_t>(GetInt(LoopedSampleClass::animation_index));
    const AnimData* animation = animations_.GetAnimation(index);
    if (animation == nullptr) {
      context.ErrorF("No animation %u.", index);
      return nullptr;
    }
    // The node is constructed in the arena's memory and gets its own copy of the length, so
    // evaluating it needs no access to the AnimData.
    return ::new (allocator.Allocate(sizeof(LoopedSampleNode)))
        LoopedSampleNode(index, animation->length);
  }
  bool Compile(AnimNode*, AnimCompileContext&) override { return true; }

 private:
  const TraceAnimations& animations_;
};

// Defined down here because it needs the complete LoopedSample type, which itself uses
// LoopedSampleClass.
RefPtr<BaseContainer> LoopedSampleClass::CreateContainer(const ResourceName& name) {
  return RefPtr<BaseContainer>(new LoopedSample(this, name));
}

bool ReadText(const std::string& path, std::string& out) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream text;
  text << file.rdbuf();
  out = text.str();
  return true;
}

// Gives a null reference when the file cannot be read. The stream reads from the local text, which
// stays alive until loading is done.
RefPtr<BaseContainer> LoadFile(const std::string& path, ClassRegistry& registry) {
  std::string text;
  RefPtr<BaseContainer> root;
  if (!ReadText(path, text)) return root;
  ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
  CBufferInputStream stream(text.data(), text.size());
  LoadContainer(&adapter, root, ResourceName(), &stream, &registry, nullptr);
  return root;
}

// Speed from each listed update on; false for a malformed schedule.
bool ParseSchedule(const char* text, std::map<uint32_t, float>& out) {
  std::stringstream items(text);
  std::string item;
  while (std::getline(items, item, ',')) {
    unsigned update = 0;
    float speed = 0.0f;
    char tail = 0;
    // The extra %c catches trailing characters: "3=1" converts two fields and passes, "3=1x"
    // converts three and is refused. An empty item between two commas fails as well.
    if (std::sscanf(item.c_str(), "%u=%f%c", &update, &speed, &tail) != 2) return false;
    // The map sorts by update, so items may come in any order; when an update is listed twice, the
    // later item wins.
    out[update] = speed;
  }
  return true;
}

void PrintUpdate(uint32_t update, const AnimCommandStream& stream,
                 const std::vector<BonePose>& poses, const char* state, float speed) {
  std::printf("update %u speed %.2f state %s blends", update, speed, state);
  uint32_t blends = 0;
  AnimCommandReader reader(stream);
  // Walks the whole command stream and prints the weight, stored at byte 8, of the Blend commands
  // only. It is copied out with memcpy because the command is raw bytes.
  for (const uint8_t* command = reader.Next(); command != nullptr; command = reader.Next()) {
    if (AnimCommandStream::TypeOf(command) != Blend) continue;
    float weight;
    std::memcpy(&weight, command + 8, sizeof(weight));
    std::printf(" %.4f", weight);
    ++blends;
  }
  std::printf(blends == 0 ? " none\n" : "\n");
  // The second bound keeps the index inside kBoneNames, which has three entries.
  for (size_t bone = 0; bone < poses.size() && bone < 3; ++bone) {
    const BonePose& pose = poses[bone];
    std::printf("  %-5s t %8.4f %8.4f %8.4f  r %7.4f %7.4f %7.4f %7.4f\n", kBoneNames[bone],
                pose.translation.x, pose.translation.y, pose.translation.z, pose.rotation.x,
                pose.rotation.y, pose.rotation.z, pose.rotation.w);
  }
}

// Finds the current state through the handle the last evaluation returned. Answers "-" when the
// root is no state machine, the handle locates no slot, or the state number lies outside the
// machine's names.
const char* StateName(AnimGraphControl& control, AnimNode* root, int16_t handle) {
  auto* machine = ItemCast<AnimNodeStateMachine>(root);
  const auto* slot = static_cast<const StateMachineSlot*>(control.LocateState(handle));
  if (machine == nullptr || slot == nullptr || slot->currentState < 0 ||
      static_cast<size_t>(slot->currentState) >= machine->stateNameIds.size()) {
    return "-";
  }
  return AnimNameText(machine->stateNameIds[slot->currentState]);
}

int Run(const std::string& graph_path, uint32_t updates, const std::map<uint32_t, float>& speeds) {
  AnimSystem system;
  // Installed before any class or graph is made; the earlier system is kept so that it can be put
  // back at the end.
  AnimSystem* previous_system = SetAnimSystem(&system);
  LinkAnimationClasses();
  AnimationModule module;
  TraceAnimations animations;
  LoopedSampleClass leaf_class(animations);
  module.GetRegistry().AddClass(&leaf_class);
  leaf_class.RegisterVariables(&module.GetRegistry(), nullptr);
  system.class_resolver = &module.GetRegistry();

  int status = 0;
  {
    // Keeps the trailing slash: "data/walk.agr" gives "data/". Without a slash, npos + 1 wraps to
    // 0 and the folder is empty, so files are read from the working directory.
    const std::string folder = graph_path.substr(0, graph_path.find_last_of('/') + 1);
    RefPtr<BaseContainer> graph = LoadFile(graph_path, module.GetRegistry());
    // Holds the graphs loaded during compilation. It is declared before the compiled graph and so
    // is destroyed after it.
    std::vector<RefPtr<BaseContainer>> files;
    AnimCompiledGraph compiled;
    AnimCompileContext context(&compiled);
    context.logMessages = 1;
    const bool compiled_ok =
        graph && CompileAnimGraph(*graph, compiled, context, nullptr,
                                  [&](const ResourceName& name) -> RefPtr<BaseContainer> {
                                    std::string path = ResourceName::GetPath(name).c_str();
                                    // Only the part after the last slash counts: with the folder
                                    // "data/", the name "a/b/run.agr" is read from "data/run.agr".
                                    path = folder + path.substr(path.find_last_of('/') + 1);
                                    files.push_back(LoadFile(path, module.GetRegistry()));
                                    return files.back();
                                  });
    AnimNode* root = compiled.GetNode(static_cast<uint32_t>(compiled.defaultRunNode));
    const int32_t speed_index =
        compiled.controlTemplate.FindVariable(AnimSystem::FindNameId("speed"));
    // The speed variable is required because its index selects the slot written on every update; a
    // negative index would land outside the values.
    if (!compiled_ok || root == nullptr || speed_index < 0) {
      std::fprintf(stderr, "tsr_anim_trace: %s does not compile to a graph with a speed\n",
                   graph_path.c_str());
      status = 1;
    } else {
      // One 32-bit slot per variable, holding raw bits; a float such as the speed is therefore
      // copied in with memcpy, not converted.
      std::vector<uint32_t> values(compiled.controlTemplate.variables.size(), 0);
      AnimGraphControl control;
      control.controlTemplate = &compiled.controlTemplate;
      // Both pointers share one array, so current and previous values are equal at any moment. The
      // vector must not be resized from here on, since the control keeps its address.
      control.currentValues = values.data();
      control.previousValues = values.data();
      control.variableCount = static_cast<uint32_t>(values.size());
      AnimCommandStream stream;
      stream.Init(kStreamBytes);
      AnimEvalOutput output;
      Skeleton skeleton;
      Matrix34 identity;
      identity.SetIdentity();
      // The bones are added in the order of kBoneNames, which matches the bone numbers of the
      // tracks and the labels PrintUpdate puts on the poses.
      for (const char* name : kBoneNames) skeleton.AddBone(name, identity);
      ReferencePoseExecutor executor;
      std::vector<BonePose> poses;
      int16_t handle = -1;
      float speed = 0.0f;
      for (uint32_t update = 1; update <= updates; ++update) {
        // Finds the last entry at or before this update: for "1=0,3=1,8=0" and update 5,
        // upper_bound stops at 8 and the entry before it, 3, gives speed 1. Ahead of the first
        // entry the speed stays 0.
        auto at = speeds.upper_bound(update);
        if (at != speeds.begin()) speed = std::prev(at)->second;
        std::memcpy(&values[static_cast<uint32_t>(speed_index)], &speed, sizeof(speed));
        // Drops the commands of the previous update, so that the executor and the printed weights
        // see this update's alone.
        stream.Restart();
        // The evaluation context is new on each update; what the machine remembers lives in the
        // control, and the handle carried round the loop leads back to it.
        AnimEvalContext eval;
        eval.graph = &compiled;
        eval.stateStorage = &control;
        eval.commands = &stream;
        eval.output = &output;
        eval.mainPath = 1;
        // Multiplied out from the update number instead of summed, so rounding errors do not pile
        // up; update 1 is at 0.1 seconds.
        eval.globalTime = static_cast<float>(update) * kStep;
        eval.deltaTime = eval.globalDeltaTime = kStep;
        eval.stateHandle = handle;
        eval.EvaluateNode(root);
        handle = eval.returnedState;
        executor.Execute(stream, PoseExecutorInput{&skeleton, &animations}, poses);
        // Printed before the states are reclaimed, because StateName still looks up the slot
        // behind the handle.
        PrintUpdate(update, stream, poses, StateName(control, root, handle), speed);
        control.ReclaimUnusedStates();
      }
    }
  }
  // The block above has ended, so the graph, its compiled form and the control were destroyed
  // while this run's system was still installed.
  SetAnimSystem(previous_system);
  return status;
}

}  // namespace
}  // namespace tsr

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s GRAPH.agr [UPDATES [SCHEDULE]]\n", argv[0]);
    return 2;
  }
  // Text that is no number gives 0, which the range check below refuses. The default of 12 runs
  // past the default schedule's last change at update 8.
  const unsigned long updates = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 12;
  std::map<uint32_t, float> speeds;
  // The range is checked on the unsigned long, before the value is narrowed to 32 bits for Run.
  if (updates == 0 || updates > tsr::kMaxUpdates ||
      !tsr::ParseSchedule(argc > 3 ? argv[3] : "1=0,3=1,8=0", speeds)) {
    std::fprintf(stderr, "%s: UPDATES is 1 to %u; SCHEDULE is UPDATE=SPEED,...\n", argv[0],
                 tsr::kMaxUpdates);
    return 2;
  }
  // A named local, so the engine lives until Run has returned.
  const tsr::HostEngine engine(argc, argv, {});
  return tsr::Run(argv[1], static_cast<uint32_t>(updates), speeds);
}
