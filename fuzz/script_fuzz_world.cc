/*
 * Builds a script module with types, natives and globals for generated code, runs an entry
 * function in it and takes it all down again. The constructor's steps feed one another: the node
 * type goes into the container classes, and those classes give the container globals their
 * instances. Script calls to the container natives come back through `g_world` to the live world,
 * where a slot number picks the element type and a seed picks the place or value. Release follows
 * a fixed order as well: fuel goes to zero, parked threads are ended, then the globals are
 * cleared, since each of the last two steps can set off script destructors.
 */
#include "script_fuzz_world.h"

#include <cstdio>
#include <type_traits>
#include <utility>

#include "script/callbacks/script_event.h"
#include "script/containers/element_array.h"
#include "script/containers/script_container.h"
#include "script/containers/script_hash_map.h"
#include "script/containers/script_set.h"
#include "script/containers/script_string.h"
#include "script/instances/instance.h"
#include "script/interpreter/script_thread.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/registration/script_registrator.h"
#include "script/values/value_cells.h"
#include "script/values/value_rules.h"
#include "support/script/script_array_vars.h"

namespace tsr::fuzz {
namespace {

// The world whose natives run: one world lives at a time.
ScriptFuzzWorld* g_world = nullptr;

// The member function is a template argument, so each container operation gets a plain function of
// its own whose address can be stored as a native entry.
template <int32_t (ScriptFuzzWorld::*Operation)(uint32_t, int32_t)>
void ContainerEntry(ScriptArgs* args, Funct* funct) {
  const int32_t which = GetIntArg(args, 0);
  const int32_t seed = GetIntArg(args, 1);
  // The unsigned remainder maps whatever `which` generated code passes onto a real slot: 10
  // becomes 1 (kTextArray), and -1 becomes 4294967295 % 9 = 3 (kWeakNodeArray).
  const uint32_t slot = static_cast<uint32_t>(which) % kContainerSlots;
  SetIntResult(funct->result, g_world != nullptr ? (g_world->*Operation)(slot, seed) : 0);
}

// The conversion to unsigned keeps negative seeds in range: Pick(-1, 4) is 4294967295 % 4 = 3. A
// count of 0 answers 0 to avoid dividing by zero, so a caller that indexes with the result must
// rule out an empty array first.
uint32_t Pick(int32_t seed, uint32_t count) {
  return count == 0 ? 0 : static_cast<uint32_t>(seed) % count;
}

// A short text of its own for the seed (a VM block once stored).
void SeedText(char (&text)[24], int32_t seed) {
  // The remainder keeps the text short and makes repeats likely: seeds 5 and 102 both give "t5",
  // which lets the text set and the text map meet keys they already hold.
  std::snprintf(text, sizeof(text), "t%d", seed % 97);
}

// The casts check nothing at run time, so `Rule` has to be the element rule the container's class
// was made for. Sets are reached through this too, as they keep their elements in the same kind of
// array.
template <class Rule>
GenericArray<typename Rule::Element>& ArrayOf(ManagedInstance* container) {
  return static_cast<ScriptContainerInstance*>(static_cast<Instance*>(container))
      ->Elements<typename Rule::Element>();
}

// Inserts `cell` at a place the seed picks, the end included; the array takes what it holds.
template <class Rule, class Array>
int32_t InsertPicked(ManagedInstance* container, int32_t seed, typename Rule::Element* cell) {
  auto& array = ArrayOf<Rule>(container);
  // Count() + 1 places exist, one of them past the last element: with 3 elements, seed 7 gives 7 %
  // 4 = 3 and appends. An empty array gives place 0.
  Array::InsertAt(array, Pick(seed, array.Count() + 1), cell);
  return 1;
}

// Takes element `index` out of the array before releasing it, so what the release runs sees
// the array without it.
template <class Rule>
int32_t RemoveFrom(GenericArray<typename Rule::Element>& array, int32_t seed) {
  // Pick answers 0 for an empty array, so without this test the code below would read an element
  // that isn't there.
  if (array.Count() == 0) return 0;
  const uint32_t index = Pick(seed, array.Count());
  // A copy is needed, not a reference: after RemoveAt the same place holds the next element or
  // nothing.
  typename Rule::Element taken = array[index];
  array.RemoveAt(index);
  Rule::Release(&taken);
  return 1;
}

// The capacity asked for is the count plus 0 to 3, so the elements still fit. It can grow the
// array as well as shrink it: 5 elements and seed 6 ask for 5 + 2 = 7.
template <class Rule>
int32_t ShrinkArray(GenericArray<typename Rule::Element>& array, int32_t seed) {
  ElementArray<Rule>::Reallocate(array, array.Count() + Pick(seed, 4));
  return static_cast<int32_t>(array.Capacity());
}

// Calls `use` with the element rule of container `which` (as a std::type_identity); maps have no
// removal or shrink of their own and answer 0.
template <typename Use>
int32_t WithElementRule(uint32_t which, Use use) {
  // This turns a slot known at run time into a type known at compile time. An array and a set of
  // the same element type share a case because both are handled as the same element array.
  switch (which) {
    case kIntArray:
    case kIntSet:
      return use(std::type_identity<PlainElements<ScriptInt>>{});
    case kTextArray:
    case kTextSet:
      return use(std::type_identity<StringElements>{});
    case kStrongNodeArray:
    case kStrongNodeSet:
      return use(std::type_identity<StrongElements>{});
    case kWeakNodeArray:
      return use(std::type_identity<WeakElements>{});
    default:
      return 0;
  }
}

// The map returned carries no key or value type, so callers name the types again in InsertNew and
// Clear, and these must match the map in the slot.
template <class Key, class Value>
ScriptHashMap& MapOf(ManagedInstance* container) {
  return static_cast<ScriptContainerInstance*>(static_cast<Instance*>(container))->Map();
}

}  // namespace

ScriptFuzzWorld::ScriptFuzzWorld(bool guard_destructor_containers)
    : guard_destructor_containers_(guard_destructor_containers) {
  g_world = this;
  // Types come first because DeclareGlobals makes instances of the container classes; the event
  // class must likewise exist before its global does.
  DeclareTypes();
  DeclareEventNatives();
  DeclareContainerNatives();
  DeclareGlobals();
  AddTemporaries();
}

ScriptFuzzWorld::~ScriptFuzzWorld() {
  // `g_world` stays set during the release, so destructors that run now and call container natives
  // still reach this world.
  ReleaseAll();
  g_world = nullptr;
}

int32_t ScriptFuzzWorld::ReleaseAll() {
  // The flag lets a caller release early and read the count; the destructor's later call then
  // skips the work and just returns the live count.
  if (!released_) {
    released_ = true;
    // Leaving frames and clearing globals can run script destructors, so the fuel has to be gone
    // before either starts.
    fuel->value.i = 0;
    EndParkedThreads();
    ReleaseGlobals();
  }
  return root()->liveInstances;
}

Variable* ScriptFuzzWorld::Global(VarType* type, uint32_t flags, uint32_t count, const char* name) {
  Variable* v = module()->NewVariable(type, flags, count, true, module()->InternString(name));
  // Being on this list is what gets a variable cleared in ReleaseGlobals. Names need not differ,
  // as callers keep the pointer: all the int globals are called "i".
  owned_values_.push_back(v);
  return v;
}

void ScriptFuzzWorld::DeclareTypes() {
  ScriptContext* vm = root();
  node = vm_.AddManagedClass("Node");
  node_x = vm_.AddMember(node, "x", vm->intType);
  node_label = vm_.AddMember(node, "label", vm->stringType);
  // The member's type is the class itself, so the class must be added first. The reference is
  // weak, so two nodes that name each other as peers don't keep each other alive.
  node_peer = vm_.AddMember(node, "peer", node);

  DeclareScriptContainerClasses(module());
  struct Made {
    ContainerSlot slot;
    const char* container;
    const char* name;
    VarType* first;
    VarType* second;
  };
  // Each row names its slot, so the order of rows is free, but every slot needs a row:
  // DeclareGlobals creates an instance from each class. The strong and weak node arrays pass the
  // same `node` type and differ here just by the "@" in the name.
  const Made made[] = {
      {kIntArray, "array", "array<int>", vm->intType, nullptr},
      {kTextArray, "array", "array<string>", vm->stringType, nullptr},
      {kStrongNodeArray, "array", "array<@Node>", node, nullptr},
      {kWeakNodeArray, "array", "array<Node>", node, nullptr},
      {kIntSet, "set", "set<int>", vm->intType, nullptr},
      {kTextSet, "set", "set<string>", vm->stringType, nullptr},
      {kStrongNodeSet, "set", "set<@Node>", node, nullptr},
      {kNodeMap, "map", "map<int,@Node>", vm->intType, node},
      {kTextMap, "map", "map<string,int>", vm->stringType, vm->intType},
  };
  for (const Made& m : made) {
    container_classes[m.slot] =
        test::ContainerClass(module(), m.container, m.name, m.first, m.second);
  }
}

void ScriptFuzzWorld::DeclareEventNatives() {
  ScriptRegistratorArgs args;
  args.context = module();
  args.flags = kScriptRegistratorBind;
  // The event class has to be declared before FindClass can look it up.
  ScriptEventClassRegistrator.Declare(args);
  event_class = module()->FindClass("Event");
  ScriptContext* vm = root();
  struct Declared {
    EventNative which;
    const char* name;
    VarType* argument;
    VarType* result;
  };
  const Declared declared[] = {
      {kEventAdd, "AddCallback", vm->pointerType, vm->intType},
      {kEventRemove, "Remove", vm->intType, vm->boolType},
      {kEventRemoveByOwner, "RemoveByOwner", vm->managedRootClass, vm->boolType},
      {kEventEmit, "Emit", vm->managedRootClass, vm->boolType},
  };
  for (const Declared& d : declared) {
    // The index found is used as it is, so each name in the table must be one the registrator
    // declares.
    const int32_t index = event_class->FindFunctionIndex(d.name);
    Funct* f = event_class->functions[static_cast<uint32_t>(index)];
    f->functFlags |= FUNC_NATIVE;
    // The event itself is the first parameter, so a call passes it ahead of the one real argument.
    vm_.AddParam(f, event_class, 0, "self");
    vm_.AddParam(f, d.argument, 0, "value");
    vm_.SetResult(f, d.result);
    event_natives[d.which] = f;
  }
}

void ScriptFuzzWorld::DeclareContainerNatives() {
  struct Declared {
    ContainerNative which;
    const char* name;
    ScriptNative entry;
  };
  const Declared declared[] = {
      {kContainerAdd, "ContainerAdd", ContainerEntry<&ScriptFuzzWorld::ContainerAdd>},
      {kContainerRemove, "ContainerRemove", ContainerEntry<&ScriptFuzzWorld::ContainerRemove>},
      {kContainerClear, "ContainerClear", ContainerEntry<&ScriptFuzzWorld::ContainerClear>},
      {kContainerCount, "ContainerCount", ContainerEntry<&ScriptFuzzWorld::ContainerCount>},
      {kContainerShrink, "ContainerShrink", ContainerEntry<&ScriptFuzzWorld::ContainerShrink>},
  };
  for (const Declared& d : declared) {
    // The functions are static, so there is no self parameter and "which" is argument 0.
    Funct* f = vm_.AddFunction(d.name, FUNC_NATIVE | FUNC_STATIC, reinterpret_cast<void*>(d.entry));
    // The order of these two parameters must stay that of the GetIntArg calls in ContainerEntry,
    // which read "which" at 0 and "seed" at 1.
    vm_.AddParam(f, root()->intType, 0, "which");
    vm_.AddParam(f, root()->intType, 0, "seed");
    vm_.SetResult(f, root()->intType);
    container_natives[d.which] = f;
  }
}

void ScriptFuzzWorld::DeclareGlobals() {
  ScriptContext* vm = root();
  for (uint32_t i = 0; i < kIntGlobals; ++i) ints.push_back(Global(vm->intType, 0, 1, "i"));
  for (const int32_t value : {0, 1, -1, 3, 1 << 30}) {
    Variable* c = Global(vm->intType, VAR_READONLY, 1, "c");
    // The read-only flag is for script code; the value is set here directly from C++.
    c->value.i = value;
    consts.push_back(c);
  }
  fuel = Global(vm->intType, 0, 1, "fuel");
  // Run doesn't refill the fuel, so a second run in the same world goes on with what the first one
  // left.
  fuel->value.i = kFuel;
  thread_depth = Global(vm->intType, 0, 1, "threadDepth");
  for (uint32_t i = 0; i < kFloatGlobals; ++i) floats.push_back(Global(vm->floatType, 0, 1, "f"));
  // Index 1 needs kFloatGlobals to be at least 2.
  floats[1]->value.f = 0.5f;
  for (uint32_t i = 0; i < kVectorGlobals; ++i) {
    vectors.push_back(Global(vm->vectorType, 0, 0, "v"));
  }
  for (uint32_t i = 0; i < kStringGlobals; ++i)
    strings.push_back(Global(vm->stringType, 0, 1, "s"));
  for (const char* text : {"", "ab", "a longer text that needs a block"}) {
    Variable* t = Global(vm->stringType, VAR_READONLY, 1, "text");
    // The variable points at the module's interned text rather than a copy. The cast is there for
    // the field's type; the text must not be written through it.
    t->value.text = const_cast<char*>(module()->InternString(text));
    texts.push_back(t);
  }
  for (uint32_t i = 0; i < kStrongNodes; ++i) {
    // No node is created here; the node globals get their objects from the code that runs.
    strong_nodes.push_back(Global(node, VAR_STRONG, 1, "strong"));
  }
  for (uint32_t i = 0; i < kWeakNodes; ++i) weak_nodes.push_back(Global(node, 0, 1, "weak"));
  // An untracked variable isn't counted by the usual clearing, which is why ReleaseGlobals drops
  // this one's count by hand.
  plain_node = Global(node, VAR_UNTRACKED, 1, "plain");
  plain_scratch = Global(node, VAR_UNTRACKED, 1, "scratch");
  plain_busy = Global(vm->intType, 0, 1, "plainBusy");
  null_object = Global(node, VAR_UNTRACKED | VAR_READONLY, 1, "null");
  int_array = Global(vm->intType, VAR_STATIC_ARRAY, kIntArrayLength, "ints");
  int_array_copy = Global(vm->intType, VAR_STATIC_ARRAY, kIntArrayLength, "intsCopy");
  text_array = Global(vm->stringType, VAR_STATIC_ARRAY, kTextArrayLength, "texts");
  node_array = Global(node, VAR_STRONG | VAR_STATIC_ARRAY, kNodeArrayLength, "nodes");
  vector_array = Global(vm->vectorType, 0, kVectorArrayLength, "vectors");
  for (uint32_t i = 0; i < kContainerSlots; ++i) {
    containers[i] = Global(container_classes[i], VAR_STRONG, 1, "container");
    // The instance in global `i` is of class `i`, and the container natives rely on this when they
    // choose an element type from the slot number. The global's strong reference keeps the
    // container alive between calls.
    AssignStrongRef(&containers[i]->value, container_classes[i]->NewInstance(false));
  }
  event = Global(event_class, VAR_STRONG, 1, "event");
  AssignStrongRef(&event->value, event_class->NewInstance(false));
}

void ScriptFuzzWorld::AddTemporaries() {
  ScriptContext* vm = root();
  ScriptContext* m = module();
  for (uint32_t i = 0; i < kIntTemps; ++i) {
    // The temporaries are created by the module but pushed on the root's lists.
    vm->intTemps.Push(m->NewVariable(vm->intType, 0, 1, true, "tempInt"));
  }
  for (uint32_t i = 0; i < kFloatTemps; ++i) {
    vm->floatTemps.Push(m->NewVariable(vm->floatType, 0, 1, true, "tempFloat"));
  }
  for (uint32_t i = 0; i < kStringTemps; ++i) {
    Variable* t = m->NewVariable(vm->stringType, 0, 1, true, "tempString");
    vm->stringTemps.Push(t);
    // Of the temporaries, the string one alone goes on the list to clear, since it can still hold
    // a text at the end; ints, floats and vectors hold nothing to release.
    owned_values_.push_back(t);
  }
  for (uint32_t i = 0; i < kVectorTemps; ++i) {
    vm->vectorTemps.Push(m->NewVariable(vm->vectorType, 0, 0, true, "tempVector"));
  }
}

Funct* ScriptFuzzWorld::NewScriptFunction(const char* name, uint32_t int_params, Class* owner) {
  ScriptContext* m = module();
  // A function with an owner becomes a method in the class's table; one without becomes static and
  // goes into the module's table. IndexIn must later be given that same table.
  Funct* f = m->NewFunct(FUNC_SCRIPT | FUNC_CLEAR_LOCALS | (owner ? FUNC_METHOD : FUNC_STATIC),
                         m->InternString(name));
  for (uint32_t i = 0; i < int_params; ++i) {
    // Parameters are the first entries of `variables`, and paramCount says how many there are, so
    // variables added later must come after them.
    f->variables.Push(m->NewVariable(root()->intType, 0, 1, false, "param"));
  }
  // The count is stored in 8 bits, so `int_params` must not exceed 255: 300 would be kept as 44.
  f->paramCount = static_cast<uint8_t>(int_params);
  f->result = m->NewVariable(root()->intType, 0, 1, true, "result");
  if (owner != nullptr) {
    owner->AddFunction(f);
  } else {
    m->AddGlobalFunction(f);
  }
  return f;
}

Variable* ScriptFuzzWorld::FunctionValue(Funct* funct) {
  auto ref = std::make_unique<FunctionRef>();
  ref->context = module();
  ref->boundObject = nullptr;
  // This looks in the module's table, so a class method, which isn't put there, would get index 0.
  ref->functionIndex = IndexIn(module()->functions, funct);
  ref->classIndex = 0;
  Variable* v = module()->NewVariable(root()->pointerType, VAR_READONLY, 1, true, "function");
  // The variable holds a bare pointer, and `function_refs_` owns the object. Moving the unique_ptr
  // leaves the object where it is, so the pointer stays good as long as the world lives.
  v->value.pointer = ref.get();
  function_refs_.push_back(std::move(ref));
  return v;
}

uint16_t ScriptFuzzWorld::IndexIn(const GenericArray<Funct*>& table, const Funct* funct) {
  for (uint32_t i = 0; i < table.Count(); ++i) {
    // Counting from 1 leaves 0 free to mean "not in the table": the function at place 2 gets index
    // 3.
    if (table[i] == funct) return static_cast<uint16_t>(i + 1);
  }
  return 0;
}

// Unlike IndexIn, this counts from 0, so a missing type is answered with UINT32_MAX.
uint32_t ScriptFuzzWorld::TypeIndex(const VarType* type) const {
  for (uint32_t i = 0; i < module()->types.Count(); ++i) {
    if (module()->types[i] == type) return i;
  }
  return UINT32_MAX;
}

// --- Running ---------------------------------------------------------------------------------

ScriptRunReport ScriptFuzzWorld::Run(Funct* entry) {
  ScriptContext* vm = root();
  ScriptRunReport report;
  ScriptThread* thread = vm->AcquireThread(module(), ThreadStartOptions{0, 0});
  // Without a frame nothing is executed, but the thread acquired above is still ended below.
  if (ScriptFrame* frame = vm->PushFrame(thread, entry, nullptr)) {
    vm->PassArguments(frame, thread, nullptr, nullptr);
    vm->Execute(thread, frame, 0);
  }
  // A run the run state stopped leaves its frames.
  while (thread->frameCount > 0) vm->LeaveFrame(thread);
  vm->EndThread();
  ResumeParkedThreads(&report);
  // The totals are read after the parked threads have run, so what those threads did is included.
  report.exceptions = vm->exceptionCount;
  report.instructions = vm->instructionCount;
  return report;
}

// The owner of parked threads resumes each where it stopped, with the stop depth of the
// activation that stopped it; a thread that stops again is parked again.
void ScriptFuzzWorld::ResumeParkedThreads(ScriptRunReport* report) {
  ScriptContext* vm = root();
  // The limit counts resumptions, not threads: a single thread that parks again each time can use
  // up all 16. Whatever is left stays parked until ReleaseAll.
  while (vm->parkedThreads != nullptr && report->resumed_threads < kMaxResumes) {
    ScriptThread* thread = vm->parkedThreads;
    // The thread is unlinked before it runs, because it may be parked again and then needs its
    // link free.
    vm->parkedThreads = thread->nextFree;
    thread->nextFree = nullptr;
    // The current thread must be saved here first, as the next call replaces it.
    thread->previousThread = vm->currentThread;
    vm->SetCurrentThread(thread);
    thread->threadState = THREAD_STARTED;
    ++report->resumed_threads;
    // Frames at or below the stop depth don't belong to the stopped activation: with a stop depth
    // of 1 and 3 frames, execution goes on until 1 frame is left.
    if (thread->frameCount > thread->stopDepth) {
      vm->Execute(thread, thread->TopFrame(), thread->stopDepth);
    }
    const bool parked_again =
        thread->threadState == THREAD_STOPPED || thread->threadState == THREAD_STOPPED_WITH_VALUE;
    // A thread that stopped again keeps its frames, since they are what it resumes from; any other
    // is unwound before it is ended.
    if (!parked_again) {
      while (thread->frameCount > 0) vm->LeaveFrame(thread);
    }
    vm->EndThread();
  }
}

// Threads still parked are ended without running: their frames are left, which releases
// what the frames hold.
void ScriptFuzzWorld::EndParkedThreads() {
  ScriptContext* vm = root();
  // The head of the list is read anew each round, so a thread parked while frames are being left
  // is ended too. There is no limit here, unlike in ResumeParkedThreads.
  while (vm->parkedThreads != nullptr) {
    ScriptThread* thread = vm->parkedThreads;
    vm->parkedThreads = thread->nextFree;
    thread->nextFree = nullptr;
    thread->previousThread = vm->currentThread;
    vm->SetCurrentThread(thread);
    thread->threadState = THREAD_STARTED;
    while (thread->frameCount > 0) vm->LeaveFrame(thread);
    vm->EndThread();
  }
}

void ScriptFuzzWorld::ReleaseGlobals() {
  // The plain global owns the count its creation gave it.
  if (auto* object = static_cast<Instance*>(plain_node->value.pointer)) {
    // The global is emptied before the count is dropped, so a destructor that the release runs
    // finds null there and not the object being destroyed.
    plain_node->value.pointer = nullptr;
    if (ManagedInstance* managed = AsManagedInstance(object)) ReleaseReference(managed);
  }
  // Values are cleared in the order they were created, so the node globals go before the
  // containers, and the temporary string goes last.
  for (Variable* v : owned_values_) v->ClearValue(v);
}

// --- Containers ------------------------------------------------------------------------------

bool ScriptFuzzWorld::ContainersLocked() const {
  if (!guard_destructor_containers_) return false;
  // Threads beneath the current one are searched as well, since a destructor may have started the
  // thread that now calls a native.
  for (const ScriptThread* thread = root()->currentThread; thread != nullptr;
       thread = thread->previousThread) {
    // Frames are numbered from 1, so a frameCount of 2 means frames 1 and 2. The second bound
    // keeps the index inside the frame table.
    for (uint32_t k = 1; k <= thread->frameCount && k < kMaxScriptFrames; ++k) {
      for (const Funct* destructor : destructors_) {
        if (thread->frames[k].function == destructor) return true;
      }
    }
  }
  return false;
}

RefPtr<ManagedInstance> ScriptFuzzWorld::HoldContainer(uint32_t which) const {
  // An empty reference is how the lock reaches the natives: they answer 0 and leave the container
  // alone.
  if (ContainersLocked()) return {};
  return MakeInstanceRef(static_cast<Instance*>(containers[which]->value.pointer));
}

int32_t ScriptFuzzWorld::ContainerAdd(uint32_t which, int32_t seed) {
  // The count is held until the native returns, so the container outlives whatever script code
  // runs as its elements are released.
  const RefPtr<ManagedInstance> hold = HoldContainer(which);
  if (hold.Get() == nullptr) return 0;
  char text[24];
  SeedText(text, seed);
  // The node comes from one of the strong globals, by seed: seed 5 takes number 5 % 2 = 1. It may
  // be null if that global is empty.
  auto* object = static_cast<Instance*>(strong_nodes[Pick(seed, kStrongNodes)]->value.pointer);
  switch (which) {
    case kIntArray: {
      ScriptInt cell = seed;
      return InsertPicked<PlainElements<ScriptInt>, PlainElementArray<ScriptInt>>(hold.Get(), seed,
                                                                                  &cell);
    }
    case kTextArray: {
      ScriptString cell;
      ScriptStrings::FromText(&cell, text);
      return InsertPicked<StringElements, ScriptStringArray>(hold.Get(), seed, &cell);
    }
    case kStrongNodeArray: {
      StrongInstancePointer cell = nullptr;
      // The cell takes a count of its own and the array then takes over the cell, so nothing is
      // released here afterwards.
      AssignStrongRef(&cell, object);
      return InsertPicked<StrongElements, StrongRefArray>(hold.Get(), seed, &cell);
    }
    case kWeakNodeArray: {
      WeakTrackerPointer cell = nullptr;
      AssignWeakRef(&cell, object);
      return InsertPicked<WeakElements, WeakRefArray>(hold.Get(), seed, &cell);
    }
    case kIntSet: {
      // Keys stay between -12 and 12, so repeats come soon: seeds 3 and 16 are both 3, and the
      // second is refused while the first is in the set.
      ScriptInt cell = seed % 13;
      return ScriptSet::Insert(ArrayOf<PlainElements<ScriptInt>>(hold.Get()), &cell) ? 1 : 0;
    }
    case kTextSet: {
      ScriptString cell;
      ScriptStrings::FromText(&cell, text);
      // On success the set takes over the text. When it refuses the cell, the text still belongs
      // to this function and has to be released.
      if (ScriptSet::Insert(ArrayOf<StringElements>(hold.Get()), &cell)) return 1;
      ScriptStrings::Release(&cell);
      return 0;
    }
    case kStrongNodeSet: {
      StrongInstancePointer cell = nullptr;
      AssignStrongRef(&cell, object);
      if (ScriptSet::Insert(ArrayOf<StrongElements>(hold.Get()), &cell)) return 1;
      // This gives back the count taken for a node the set didn't accept.
      StrongElements::Release(&cell);
      return 0;
    }
    case kNodeMap: {
      auto* slot = ScriptHashMap::InsertNew<int32_t, StrongInstancePointer>(
          &MapOf<int32_t, StrongInstancePointer>(hold.Get()), seed % 29);
      if (slot == nullptr) return 0;
      // The reference is written straight into the map's slot, so there is no temporary to
      // release, even when no slot was given.
      AssignStrongRef(&slot->value, object);
      return 1;
    }
    case kTextMap: {
      ScriptString key;
      ScriptStrings::FromText(&key, text);
      // The map takes over the key's text only when it returns a slot; otherwise the key is
      // released below.
      auto* slot = ScriptHashMap::InsertNew<ScriptString, int32_t>(
          &MapOf<ScriptString, int32_t>(hold.Get()), key);
      if (slot == nullptr) {
        ScriptStrings::Release(&key);
        return 0;
      }
      slot->value = seed;
      return 1;
    }
    default:
      return 0;
  }
}

int32_t ScriptFuzzWorld::ContainerRemove(uint32_t which, int32_t seed) {
  const RefPtr<ManagedInstance> hold = HoldContainer(which);
  if (hold.Get() == nullptr) return 0;
  return WithElementRule(which, [&](auto rule) {
    using Rule = typename decltype(rule)::type;
    // Sets go through the same removal as arrays, by place and not by value.
    return RemoveFrom<Rule>(ArrayOf<Rule>(hold.Get()), seed);
  });
}

int32_t ScriptFuzzWorld::ContainerClear(uint32_t which, int32_t seed) {
  const RefPtr<ManagedInstance> hold = HoldContainer(which);
  if (hold.Get() == nullptr) return 0;
  // An odd seed frees the array's storage too, an even one asks for it to be kept. The maps take
  // no such choice.
  const bool free_storage = (seed & 1) != 0;
  switch (which) {
    case kIntArray:
    case kIntSet:
      PlainElementArray<ScriptInt>::Clear(ArrayOf<PlainElements<ScriptInt>>(hold.Get()),
                                          free_storage);
      return 1;
    case kTextArray:
    case kTextSet:
      ScriptStringArray::Clear(ArrayOf<StringElements>(hold.Get()), free_storage);
      return 1;
    case kStrongNodeArray:
    case kStrongNodeSet:
      StrongRefArray::Clear(ArrayOf<StrongElements>(hold.Get()), free_storage);
      return 1;
    case kWeakNodeArray:
      WeakRefArray::Clear(ArrayOf<WeakElements>(hold.Get()), free_storage);
      return 1;
    case kNodeMap:
      // The key and value types given here must be those used by InsertNew for the same slot,
      // since they decide how entries are released.
      ScriptHashMap::Clear<int32_t, StrongInstancePointer>(
          &MapOf<int32_t, StrongInstancePointer>(hold.Get()));
      return 1;
    case kTextMap:
      ScriptHashMap::Clear<ScriptString, int32_t>(&MapOf<ScriptString, int32_t>(hold.Get()));
      return 1;
    default:
      return 0;
  }
}

int32_t ScriptFuzzWorld::ContainerCount(uint32_t which, int32_t /*seed*/) {
  // Counting changes nothing, so it takes no hold and skips the lock: it still answers while a
  // destructor runs.
  return static_cast<int32_t>(
      ScriptContainerCount(static_cast<Instance*>(containers[which]->value.pointer)));
}

int32_t ScriptFuzzWorld::ContainerShrink(uint32_t which, int32_t seed) {
  const RefPtr<ManagedInstance> hold = HoldContainer(which);
  if (hold.Get() == nullptr) return 0;
  return WithElementRule(which, [&](auto rule) {
    using Rule = typename decltype(rule)::type;
    // The answer is the new capacity, so 0 can mean a locked container, a map or an array left
    // with no storage.
    return ShrinkArray<Rule>(ArrayOf<Rule>(hold.Get()), seed);
  });
}

}  // namespace tsr::fuzz
