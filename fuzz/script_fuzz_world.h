#pragma once
// The virtual machine that generated script modules run in: one module with a managed class
// "Node" (script constructor, destructor and method), the "Event" class, script containers of
// every element form held by globals, natives that work on those containers, and the global
// variables generated code reads and writes. It runs an entry function on a main thread, then
// resumes the script threads the run parked, as their owner would, and leaves nothing behind.
//
//   ScriptFuzzWorld world(options);
//   Funct* entry = ...;                 // code assembled with world.assembler()
//   ScriptRunReport report = world.Run(entry);

#include <cstdint>
#include <memory>
#include <vector>

#include "script/callbacks/script_callback.h"
#include "script/context/script_context.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "support/script/script_assembler.h"
#include "support/script/script_module.h"

namespace tsr::fuzz {

// The containers the world keeps, one global each.
enum ContainerSlot : uint32_t {
  kIntArray,
  kTextArray,
  kStrongNodeArray,
  kWeakNodeArray,
  kIntSet,
  kTextSet,
  kStrongNodeSet,
  kNodeMap,  // map<int, @Node>
  kTextMap,  // map<string, int>
  kContainerSlots
};

// The natives on containers; each takes (int which, int seed) and answers an int.
enum ContainerNative : uint32_t {
  kContainerAdd,
  kContainerRemove,
  kContainerClear,
  kContainerCount,
  kContainerShrink,
  kContainerNatives
};

// The natives of "Event", in the order its registrator declares them.
enum EventNative : uint32_t {
  kEventAdd,
  kEventRemove,
  kEventRemoveByOwner,
  kEventEmit,
  kEventNatives
};

struct ScriptRunReport {
  uint32_t exceptions = 0;
  uint64_t instructions = 0;
  uint32_t resumed_threads = 0;
};

class ScriptFuzzWorld {
 public:
  static constexpr uint32_t kIntGlobals = 6;
  static constexpr uint32_t kFloatGlobals = 2;
  static constexpr uint32_t kVectorGlobals = 2;
  static constexpr uint32_t kStringGlobals = 3;
  static constexpr uint32_t kStrongNodes = 2;
  static constexpr uint32_t kWeakNodes = 2;
  static constexpr uint32_t kIntArrayLength = 8;
  static constexpr uint32_t kTextArrayLength = 3;
  static constexpr uint32_t kNodeArrayLength = 3;
  // Vectors in the global array that large by-value vector parameters are passed from.
  static constexpr uint32_t kVectorArrayLength = 512;
  // Function entries and loop rounds one run may spend; generated code checks it.
  static constexpr int32_t kFuel = 400;
  // Resumptions of parked threads after the run, in all.
  static constexpr uint32_t kMaxResumes = 16;

  // `guard_destructor_containers`: the container natives do nothing while a destructor runs
  // (containers release elements, and so run destructors, while they change).
  explicit ScriptFuzzWorld(bool guard_destructor_containers);
  ~ScriptFuzzWorld();
  ScriptFuzzWorld(const ScriptFuzzWorld&) = delete;
  ScriptFuzzWorld& operator=(const ScriptFuzzWorld&) = delete;

  ScriptContext* root() const { return vm_.root(); }
  ScriptContext* module() const { return vm_.module(); }
  test::ScriptAssembler& assembler() { return assembler_; }

  // Runs the function (no parameters) on a new main thread, then the parked threads.
  ScriptRunReport Run(Funct* entry);
  // Ends the threads still parked and releases every global; what code runs meanwhile finds
  // no fuel. Returns the instances still alive, which should be none: nothing the world
  // makes holds another object strongly in a cycle.
  int32_t ReleaseAll();

  // A script function of the module (a method of `owner` when given) with `int_params` int
  // parameters; the generator adds further variables and the code.
  Funct* NewScriptFunction(const char* name, uint32_t int_params, Class* owner);
  // The function value that names a global function, for AddCallback.
  Variable* FunctionValue(Funct* funct);
  // 1-based index of the function in its table (the class's or the module's).
  static uint16_t IndexIn(const GenericArray<Funct*>& table, const Funct* funct);
  uint32_t TypeIndex(const VarType* type) const;

  // Destructors whose frames lock the containers (see the constructor).
  void AddDestructor(Funct* funct) { destructors_.push_back(funct); }

  // Types.
  ManagedClass* node = nullptr;
  Variable* node_x = nullptr;      // int
  Variable* node_label = nullptr;  // string
  Variable* node_peer = nullptr;   // weak Node
  Class* event_class = nullptr;
  Funct* event_natives[kEventNatives] = {};
  Class* container_classes[kContainerSlots] = {};
  Funct* container_natives[kContainerNatives] = {};

  // Globals, each its own operand record.
  std::vector<Variable*> ints;    // written freely
  std::vector<Variable*> consts;  // read only: 0, 1, -1, 3, 1 << 30
  Variable* fuel = nullptr;       // counted down by generated code
  Variable* thread_depth = nullptr;
  std::vector<Variable*> floats;
  std::vector<Variable*> vectors;
  std::vector<Variable*> strings;
  std::vector<Variable*> texts;         // read only: pooled constants
  std::vector<Variable*> strong_nodes;  // VAR_STRONG
  std::vector<Variable*> weak_nodes;    // tracked, not strong
  Variable* plain_node = nullptr;       // VAR_UNTRACKED: null or owning one count
  Variable* plain_scratch = nullptr;    // where a plain count is dropped from
  Variable* plain_busy = nullptr;       // set while generated code writes the plain variable
  Variable* null_object = nullptr;      // read only: null
  Variable* int_array = nullptr;        // static int[8]
  Variable* int_array_copy = nullptr;   // static int[8]
  Variable* text_array = nullptr;       // static string[3]
  Variable* node_array = nullptr;       // static strong Node[3]
  Variable* vector_array = nullptr;     // vector[512]
  Variable* containers[kContainerSlots] = {};
  Variable* event = nullptr;
  // The root's temporaries generated code may use, and how many of each kind there are.
  static constexpr uint32_t kIntTemps = 2;
  static constexpr uint32_t kFloatTemps = 1;
  static constexpr uint32_t kStringTemps = 1;
  static constexpr uint32_t kVectorTemps = 1;

  // Container natives (the entries call these on the world being run).
  int32_t ContainerAdd(uint32_t which, int32_t seed);
  int32_t ContainerRemove(uint32_t which, int32_t seed);
  int32_t ContainerClear(uint32_t which, int32_t seed);
  int32_t ContainerCount(uint32_t which, int32_t seed);
  int32_t ContainerShrink(uint32_t which, int32_t seed);

 private:
  Variable* Global(VarType* type, uint32_t flags, uint32_t count, const char* name);
  void DeclareTypes();
  void DeclareEventNatives();
  void DeclareContainerNatives();
  void DeclareGlobals();
  void AddTemporaries();
  bool ContainersLocked() const;
  // The container in the slot's global with one count held by the caller, or empty.
  RefPtr<ManagedInstance> HoldContainer(uint32_t which) const;
  void ResumeParkedThreads(ScriptRunReport* report);
  void EndParkedThreads();
  void ReleaseGlobals();

  bool released_ = false;
  test::ScriptModule vm_;
  test::ScriptAssembler assembler_{vm_.module()};
  bool guard_destructor_containers_;
  std::vector<Funct*> destructors_;
  std::vector<Variable*> owned_values_;  // globals released at the end
  std::vector<std::unique_ptr<FunctionRef>> function_refs_;
};

}  // namespace tsr::fuzz
