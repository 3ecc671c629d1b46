// Whole programs through the interpreter: recursion and its limit, temporaries across calls,
// object creation and deletion, thread calls that stop, natives and the run state.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "interpreter_fixture.h"
#include "script/context/script_context.h"
#include "script/instances/weak_ptr.h"
#include "script/interpreter/bytecode.h"
#include "script/natives/direct_native.h"
#include "script/natives/script_args.h"
#include "script/types/variable.h"
#include "script/values/value_rules.h"

namespace tsr::test {
namespace {

using InterpreterProgramTest = InterpreterFixture;

uint32_t g_max_frames = 0;
void RecordDepth(ScriptArgs* /*args*/, Funct* /*funct*/) {
  g_max_frames = std::max(g_max_frames, CurrentScriptVM->currentThread->frameCount);
}

// Fact(n): n <= 1 ? 1 : n * Fact(n - 1), recording the deepest frame count on the way down.
class FactProgram {
 public:
  explicit FactProgram(InterpreterFixture* f) : fact(f->ScriptFunction("Fact", 1, 1)) {
    ScriptAssembler& a = *f->a;
    Funct* probe = f->module->NewFunct(FUNC_NATIVE | FUNC_STATIC, "RecordDepth");
    probe->code = reinterpret_cast<void*>(&RecordDepth);
    probe->result = f->vm->voidResult;
    f->module->AddGlobalFunction(probe);

    const uint32_t n = a.Local(0, fact->variables[0]);
    const uint32_t t = a.Local(1, fact->variables[1]);
    const uint32_t one = f->IntOperand(1);
    const uint32_t result = a.Record(fact->result);
    const ScriptAssembler::Label recurse = a.NewLabel();
    a.Line(10, a.AddFile("fact.c"));
    a.CallNative(a.CallSite(f->module, f->IndexOf(probe)), {}, /*static_form=*/true);
    a.Two(OP_CMP_INT, one, n);
    a.Jump(OP_JGT, recurse);
    a.Two(OP_MOV4, one, result);
    a.Return();
    a.Bind(recurse);
    a.Line(11);
    a.Three(OP_SUB, n, one, t);
    a.CallScript(a.CallSite(f->module, f->IndexOf(fact)), 0, {t});
    a.Three(OP_MUL, result, n, t);
    a.Two(OP_MOV4, t, result);
    a.Return();
    a.Finish(fact);
  }
  Funct* fact;
};

TEST_F(InterpreterProgramTest, RecursiveFactorial) {
  FactProgram program(this);
  g_max_frames = 0;
  EXPECT_EQ(Run(program.fact, {Int(10)}), 0u);
  EXPECT_EQ(program.fact->result->value.i, 3628800);
  EXPECT_EQ(g_max_frames, 10u);
  EXPECT_EQ(vm->exceptionCount, 0u);
  EXPECT_GE(vm->callCount, 9u);
}

TEST_F(InterpreterProgramTest, DeepRecursionStopsAtTheFrameLimit) {
  FactProgram program(this);
  g_max_frames = 0;
  EXPECT_EQ(Run(program.fact, {Int(200)}), 0u);
  EXPECT_EQ(LastReason(hook), "Stack overflow");
  EXPECT_EQ(g_max_frames, kMaxScriptFrames - 1);
}

TEST_F(InterpreterProgramTest, LiveTemporariesSurviveAScriptCall) {
  for (int i = 0; i < 3; ++i) vm->intTemps.Push(Int(0));
  vm->stringTemps.Push(Value(vm->stringType, 0));
  vm->stringTemps[0]->value.text = vm->emptyString;

  Funct* clobber = ScriptFunction("Clobber");
  for (int i = 0; i < 3; ++i) a->LoadImm(a->Record(vm->intTemps[i]), 1000);
  Variable* other = Value(vm->stringType, 0);
  other->value.text = const_cast<char*>(module->InternString("clobbered"));
  a->Two(OP_MOV_STRING, a->Record(other), a->Record(vm->stringTemps[0]));
  a->Return();
  a->Finish(clobber);

  Funct* caller = ScriptFunction("Caller");
  Variable* seen = Int(0);
  const uint32_t live = 3 | (1u << 12);  // ints 0-2 and string 0
  a->LoadImm(a->Record(vm->intTemps[0]), 1);
  a->LoadImm(a->Record(vm->intTemps[1]), 2);
  a->LoadImm(a->Record(vm->intTemps[2]), 3);
  a->CallScript(a->CallSite(module, IndexOf(clobber)), live, {});
  a->Three(OP_ADD, a->Record(vm->intTemps[0]), a->Record(vm->intTemps[2]), a->Record(seen));
  a->Return();
  a->Finish(caller);

  vm->AssignStringValue("a block text", &vm->stringTemps[0]->value, true);
  Run(caller);
  EXPECT_EQ(seen->value.i, 4);
  EXPECT_EQ(vm->intTemps[1]->value.i, 2);
  EXPECT_STREQ(vm->stringTemps[0]->value.text, "a block text");
  vm->FreeBlock(vm->stringTemps[0]->value.text);
}

TEST_F(InterpreterProgramTest, NewIntoCountedDestinationLeavesOneReference) {
  ManagedClass* type = AddManagedClass("Made");
  Variable* x = AddMember(type, "x", vm->intType);
  // A script constructor taking one int: this.x = v.
  Funct* ctor = ScriptFunction("Made", 1, 0, type);
  type->constructorIndex = IndexOf(ctor, type);
  a->Two(OP_MOV4, a->Local(0, ctor->variables[0]),
         a->Member(a->PointerCell(vm->thisVariable), 0, x->memberSlot, x));
  a->Return();
  a->Finish(ctor);

  Variable* strong = Value(type, 0, VAR_STRONG, "made");
  Variable* plain = Value(type, 0, VAR_UNTRACKED, "raw");
  RunCode([&] {
    a->New(module, TypeIndex(type), a->Record(strong), 0, {IntOperand(42)});
    a->New(module, TypeIndex(type), a->Record(plain), 0, {IntOperand(7)});
    a->Return();
  });
  auto* made = static_cast<ManagedInstance*>(static_cast<Instance*>(strong->value.pointer));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->RefCount(), 1);
  EXPECT_EQ(*static_cast<int32_t*>(made->GetStorageAt(4u * x->memberSlot)), 42);
  // A plain destination keeps the creation's reference.
  auto* raw = static_cast<ManagedInstance*>(static_cast<Instance*>(plain->value.pointer));
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->RefCount(), 1);
  EXPECT_EQ(*static_cast<int32_t*>(raw->GetStorageAt(4u * x->memberSlot)), 7);
  EXPECT_EQ(vm->exceptionCount, 0u);

  AssignStrongRef(&strong->value, nullptr);
  AssignStrongRef(&plain->value, nullptr);
  EXPECT_EQ(vm->liveInstances, 0);
}

TEST_F(InterpreterProgramTest, DeleteOfTheRunningMethodsInstanceLeavesItsFrames) {
  ManagedClass* type = AddManagedClass("Doomed");
  Variable* after_delete = Int(0);
  Variable* after_call = Int(0);

  Funct* kill = ScriptFunction("Kill", 0, 0, type);
  a->One(OP_DELETE, a->Record(vm->thisVariable), 0);
  a->LoadImm(a->Record(after_delete), 1);
  a->Return();
  a->Finish(kill);

  Variable* weak = Value(type, 0, 0, "weak");
  const uint32_t weak_operand = a->Record(weak);
  Funct* outer = ScriptFunction("Outer");
  a->CallScript(a->CallSite(module, IndexOf(kill, type), nullptr, weak_operand), 0, {},
                /*weak_instance=*/true);
  a->LoadImm(a->Record(after_call), 1);
  a->Return();
  a->Finish(outer);

  Instance* doomed = type->NewInstance(false);
  AssignWeakRef(&weak->value, doomed);
  const int32_t live_before = vm->liveInstances;
  EXPECT_EQ(Run(outer), 0u);
  EXPECT_EQ(after_delete->value.i, 0);
  EXPECT_EQ(after_call->value.i, 1);
  EXPECT_EQ(vm->liveInstances, live_before - 1);
  EXPECT_EQ(GetTrackedInstance(static_cast<WeakPtrTracker*>(weak->value.pointer)), nullptr);
  EXPECT_EQ(vm->exceptionCount, 0u);
  AssignWeakRef(&weak->value, nullptr);
}

// A strong variable `target` holding the only reference to a Doomed object, whose destructor
// stores a new Refill object into `target`: every instruction that releases the variable's
// object runs that destructor, and must leave the refilled reference in place (not overwrite or
// null it, which leaks the new object).
class RefillingDestructor {
 public:
  // `tag` keeps the class names of several worlds in one module apart.
  RefillingDestructor(InterpreterFixture* f, const std::string& tag)
      : doomed(f->AddManagedClass(("Doomed" + tag).c_str())),
        refill(f->AddManagedClass(("Refill" + tag).c_str())),
        target(f->Value(doomed, 0, VAR_STRONG, "target")) {
    Funct* destructor = f->ScriptFunction("~Doomed", 0, 0, doomed);
    doomed->destructorIndex = f->IndexOf(destructor, doomed);
    f->a->New(f->module, f->TypeIndex(refill), f->a->Record(target), 0, {});
    f->a->Return();
    f->a->Finish(destructor);
    AssignStrongRef(&target->value, doomed->NewInstance(false));
  }
  // The object the destructor stored, if target holds one.
  bool HoldsRefill() const {
    auto* held = static_cast<Instance*>(target->value.pointer);
    return held != nullptr && held->GetClass() == refill;
  }

  ManagedClass* doomed;
  ManagedClass* refill;
  Variable* target;
};

TEST_F(InterpreterProgramTest, ReleasingInstructionsKeepWhatTheDestructorStored) {
  struct Case {
    const char* name;
    void (*emit)(InterpreterFixture*, Variable* target, Variable* other);
  };
  const Case cases[] = {
      // The pushed reference of another object is popped into target.
      {"PopRef",
       [](InterpreterFixture* f, Variable* target, Variable* other) {
         f->a->One(OP_PUSH_REF, f->a->Record(other), 1);
         f->a->One(OP_POP_REF, f->a->Record(target), 1);
       }},
      {"Release", [](InterpreterFixture* f, Variable* target,
                     Variable* /*other*/) { f->a->One(OP_RELEASE, f->a->Record(target), 0); }},
      {"RefFromPtr",
       [](InterpreterFixture* f, Variable* target, Variable* other) {
         f->a->Two(OP_REF_FROM_PTR, f->a->Record(other), f->a->Record(target));
       }},
      {"New",
       [](InterpreterFixture* f, Variable* target, Variable* other) {
         f->a->New(f->module, f->TypeIndex(other->GetType()), f->a->Record(target), 0, {});
       }},
      // Deleting through a counted reference that holds the last count.
      {"Delete", [](InterpreterFixture* f, Variable* target,
                    Variable* /*other*/) { f->a->One(OP_DELETE, f->a->Record(target), 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefillingDestructor world(this, c.name);
    Variable* other = Value(world.refill, 0, VAR_STRONG, "other");
    AssignStrongRef(&other->value, world.refill->NewInstance(false));
    RunCode([&] {
      c.emit(this, world.target, other);
      a->Return();
    });
    EXPECT_EQ(vm->exceptionCount, 0u);
    EXPECT_TRUE(world.HoldsRefill());
    AssignStrongRef(&world.target->value, nullptr);
    AssignStrongRef(&other->value, nullptr);
    EXPECT_EQ(vm->liveInstances, 0);
  }
}

TEST_F(InterpreterProgramTest, ThreadCallThatStopsIsParkedAndReported) {
  Variable* after_stop = Int(0);
  Variable* after_call = Int(0);
  Funct* worker = ScriptFunction("Worker");
  IntOperand(0);  // operand word 0 means "no value": the value must not be operand 0
  a->StopThread(IntOperand(7));
  const uint32_t resume_at = a->Position();
  a->LoadImm(a->Record(after_stop), 1);
  a->Return();
  const uint32_t* worker_code = a->Finish(worker);

  Funct* main = ScriptFunction("Main");
  a->CallThread(a->CallSite(module, IndexOf(worker)), {});
  a->LoadImm(a->Record(after_call), 1);
  a->Return();
  a->Finish(main);

  Run(main);
  EXPECT_EQ(after_stop->value.i, 0);
  EXPECT_EQ(after_call->value.i, 1);
  ASSERT_EQ(vm->suspended.size(), 1u);
  ScriptThread* parked = vm->suspended[0].thread;
  EXPECT_EQ(vm->parkedThreads, parked);
  EXPECT_EQ(parked->threadState, THREAD_STOPPED_WITH_VALUE);
  EXPECT_EQ(parked->stopValue, 7);
  EXPECT_EQ(parked->stopDepth, 0u);
  ASSERT_EQ(parked->frameCount, 1u);
  EXPECT_EQ(parked->frames[1].instructionPointer, worker_code + resume_at);
  // The caller's thread is current again.
  EXPECT_EQ(vm->currentThread, nullptr);
}

// Spawn: count += 1, then start Spawn again as a script thread. Thread calls nest native
// activations, so they stop where ordinary recursion does.
TEST_F(InterpreterProgramTest, ThreadCallRecursionStopsAtTheCallLimit) {
  Variable* levels = Int(0);
  Funct* spawn = ScriptFunction("Spawn");
  a->One(OP_INC, a->Record(levels));
  a->CallThread(a->CallSite(module, IndexOf(spawn)), {});
  a->Return();
  a->Finish(spawn);

  EXPECT_EQ(Run(spawn), 0u);
  EXPECT_EQ(levels->value.i, static_cast<int32_t>(kMaxScriptFrames - 1));
  EXPECT_EQ(LastReason(hook), "Stack overflow");
  EXPECT_TRUE(vm->suspended.empty());
  EXPECT_EQ(vm->parkedThreads, nullptr);
  EXPECT_EQ(vm->currentThread, nullptr);
}

Funct* g_callback = nullptr;
// Calls the script callback twice on the running thread, as a native that reports each of a
// list of results would.
void RunCallbackTwice(ScriptArgs* /*args*/, Funct* /*funct*/) {
  ScriptContext* vm = CurrentScriptVM;
  for (int i = 0; i < 2; ++i) vm->CallFunction(vm->currentThread, g_callback);
}

// A stop in an activation a native started cannot park the thread: the native and the frames
// below it would go on running on a parked thread.
TEST_F(InterpreterProgramTest, StopInsideACallbackOfANativeIsRefused) {
  Funct* native = module->NewFunct(FUNC_NATIVE | FUNC_STATIC, "ForEachResult");
  native->code = reinterpret_cast<void*>(&RunCallbackTwice);
  native->result = vm->voidResult;
  module->AddGlobalFunction(native);

  Variable* after_stop = Int(0);
  Variable* after_native = Int(0);
  g_callback = ScriptFunction("OnResult");
  a->StopThread();
  a->One(OP_INC, a->Record(after_stop));
  a->Return();
  a->Finish(g_callback);

  Funct* worker = ScriptFunction("Worker");
  a->CallNative(a->CallSite(module, IndexOf(native)), {}, /*static_form=*/true);
  a->One(OP_INC, a->Record(after_native));
  a->Return();
  a->Finish(worker);

  Funct* main = ScriptFunction("Main");
  a->CallThread(a->CallSite(module, IndexOf(worker)), {});
  a->Return();
  a->Finish(main);

  EXPECT_EQ(Run(main), 0u);
  EXPECT_EQ(after_stop->value.i, 2);
  EXPECT_EQ(after_native->value.i, 1);
  ASSERT_EQ(hook.reports.size(), 2u);
  EXPECT_EQ(LastReason(hook), "Cannot stop thread in a nested call");
  EXPECT_TRUE(vm->suspended.empty());
  EXPECT_EQ(vm->parkedThreads, nullptr);
  ASSERT_NE(vm->freeThreads, nullptr);
  EXPECT_EQ(vm->freeThreads->threadState, THREAD_ENDED);
  EXPECT_EQ(vm->freeThreads->frameCount, 0u);
}

// A thread that ends with a frame still pushed releases the frame's object, whose destructor runs
// on the ending thread: it cannot stop a thread that is going to the free list.
TEST_F(InterpreterProgramTest, DestructorRunByAnEndingThreadCannotStopIt) {
  ManagedClass* type = AddManagedClass("Held");
  Variable* after_stop = Int(0);
  Funct* destructor = ScriptFunction("~Held", 0, 0, type);
  type->destructorIndex = IndexOf(destructor, type);
  a->StopThread();
  a->One(OP_INC, a->Record(after_stop));
  a->Return();
  a->Finish(destructor);
  Funct* method = ScriptFunction("Work", 0, 0, type);
  a->Return();
  a->Finish(method);

  ScriptThread* thread = vm->AcquireThread(module, ThreadStartOptions{1, 0});
  Instance* held = type->NewInstance(false);
  ASSERT_NE(vm->PushFrame(thread, method, held), nullptr);  // the frame's is its only reference
  EXPECT_TRUE(vm->EndThread());
  EXPECT_EQ(after_stop->value.i, 1);
  EXPECT_EQ(LastReason(hook), "Cannot stop thread in a nested call");
  EXPECT_EQ(vm->parkedThreads, nullptr);
  EXPECT_EQ(vm->freeThreads, thread);
  EXPECT_EQ(thread->nextFree, nullptr);
  EXPECT_EQ(vm->liveInstances, 0);
}

// A weak variable holds a tracker: the new object lives as long as something else holds it.
TEST_F(InterpreterProgramTest, NewIntoWeakDestinationAssignsAWeakReference) {
  ManagedClass* type = AddManagedClass("Made");
  Variable* keeper = Value(type, 0, VAR_STRONG, "keeper");
  // Kept: its constructor stores `this` in a strong global.
  ManagedClass* kept_type = AddManagedClass("Kept");
  Funct* ctor = ScriptFunction("Kept", 0, 0, kept_type);
  kept_type->constructorIndex = IndexOf(ctor, kept_type);
  a->Two(OP_REF_FROM_PTR, a->Record(vm->thisVariable), a->Record(keeper));
  a->Return();
  a->Finish(ctor);

  Variable* weak_alone = Value(type, 0, 0, "alone");
  Variable* weak_kept = Value(kept_type, 0, 0, "kept");
  const int32_t live_before = vm->liveInstances;
  RunCode([&] {
    a->New(module, TypeIndex(type), a->Record(weak_alone), 0, {});
    a->New(module, TypeIndex(kept_type), a->Record(weak_kept), 0, {});
    a->Return();
  });
  EXPECT_EQ(vm->exceptionCount, 0u);
  // Nothing else held the first: it is gone and its tracker says so.
  ASSERT_NE(weak_alone->value.pointer, nullptr);
  EXPECT_EQ(GetTrackedInstance(static_cast<WeakPtrTracker*>(weak_alone->value.pointer)), nullptr);
  auto* kept = static_cast<ManagedInstance*>(static_cast<Instance*>(keeper->value.pointer));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(GetTrackedInstance(static_cast<WeakPtrTracker*>(weak_kept->value.pointer)), kept);
  EXPECT_EQ(kept->RefCount(), 1);
  EXPECT_EQ(vm->liveInstances, live_before + 1);

  AssignStrongRef(&keeper->value, nullptr);
  EXPECT_EQ(GetTrackedInstance(static_cast<WeakPtrTracker*>(weak_kept->value.pointer)), nullptr);
  AssignWeakRef(&weak_alone->value, nullptr);
  AssignWeakRef(&weak_kept->value, nullptr);
  EXPECT_EQ(vm->liveInstances, live_before);
}

// Leaving a frame that clears its locals, and storing a new object into a weak variable, can run
// a destructor, which uses the temporaries too: the caller's saved temporaries come back after
// it.
TEST_F(InterpreterProgramTest, DestructorsRunByCallsAndNewKeepTheCallersTemporaries) {
  vm->intTemps.Push(Int(0));
  Variable* temp = vm->intTemps[0];
  ManagedClass* type = AddManagedClass("Dying");
  Funct* destructor = ScriptFunction("~Dying", 0, 0, type);
  type->destructorIndex = IndexOf(destructor, type);
  a->LoadImm(a->Record(temp), 99);
  a->Return();
  a->Finish(destructor);

  Funct* drop = ScriptFunction("Drop");
  drop->functFlags |= FUNC_CLEAR_LOCALS;
  Variable* local = module->NewVariable(type, VAR_STRONG, 1, false, "object");
  drop->variables.Push(local);
  a->New(module, TypeIndex(type), a->Local(0, local), 0, {});
  a->Return();
  a->Finish(drop);
  Variable* weak = Value(type, 0, 0, "weak");

  Variable* after_call = Int(0);
  Variable* after_new = Int(0);
  RunCode([&] {
    a->LoadImm(a->Record(temp), 5);
    a->CallScript(a->CallSite(module, IndexOf(drop)), /*live_temps=*/1, {});
    a->Two(OP_MOV4, a->Record(temp), a->Record(after_call));
    a->LoadImm(a->Record(temp), 6);
    a->New(module, TypeIndex(type), a->Record(weak), /*live_temps=*/1, {});
    a->Two(OP_MOV4, a->Record(temp), a->Record(after_new));
    a->Return();
  });
  EXPECT_EQ(after_call->value.i, 5);
  EXPECT_EQ(after_new->value.i, 6);
  EXPECT_EQ(vm->liveInstances, 0);
  EXPECT_EQ(vm->exceptionCount, 0u);
  AssignWeakRef(&weak->value, nullptr);
}

// Releasing an array of references can delete the object the array lives in: the first child
// holds the parent's last reference.
TEST_F(InterpreterProgramTest, ReleaseOfAnArraySurvivesItsOwnerGoing) {
  ManagedClass* parent_type = AddManagedClass("Parent");
  ManagedClass* child_type = AddManagedClass("Child");
  Variable* children = module->NewVariable(child_type, VAR_MEMBER | VAR_STRONG | VAR_STATIC_ARRAY,
                                           2, false, "children");
  parent_type->AddVariable(children);
  // Too large for the small-block allocator: its memory goes back to the heap at once.
  parent_type->AddVariable(
      module->NewVariable(vm->intType, VAR_MEMBER | VAR_STATIC_ARRAY, 1024, false, "padding"));
  Variable* back = module->NewVariable(parent_type, VAR_MEMBER | VAR_STRONG, 1, false, "parent");
  child_type->AddVariable(back);

  const int32_t live_before = vm->liveInstances;
  Instance* parent = parent_type->NewInstance(false);
  Instance* first = child_type->NewInstance(false);
  Instance* second = child_type->NewInstance(false);
  auto* slots = static_cast<char*>(CellPointer(parent->GetStorageAt(4u * children->memberSlot)));
  AssignStrongRef(slots, first);
  AssignStrongRef(slots + 8, second);
  AssignStrongRef(first->GetStorageAt(4u * back->memberSlot), parent);
  Variable* raw = Value(parent_type, 0, VAR_UNTRACKED, "raw");
  raw->value.pointer = parent;

  RunCode([&] {
    a->One(OP_RELEASE, a->Member(a->PointerCell(raw), 0, children->memberSlot, children), 2);
    a->Return();
  });
  EXPECT_EQ(vm->liveInstances, live_before);
  EXPECT_EQ(vm->exceptionCount, 0u);
}

// A destructor that stores its object somewhere strong takes it back from deletion: the object
// stays for its new holder, whose release runs the destructors again.
TEST_F(InterpreterProgramTest, ObjectTakenBackByItsDestructorIsNotFreed) {
  ManagedClass* type = AddManagedClass("Phoenix");
  // Too large for the small-block allocator: a freed object goes back to the heap at once.
  type->AddVariable(
      module->NewVariable(vm->intType, VAR_MEMBER | VAR_STATIC_ARRAY, 1024, false, "padding"));
  Variable* keeper = Value(type, 0, VAR_STRONG, "keeper");
  Variable* rise = Int(1);
  Variable* destructions = Int(0);
  Funct* destructor = ScriptFunction("~Phoenix", 0, 0, type);
  type->destructorIndex = IndexOf(destructor, type);
  const ScriptAssembler::Label done = a->NewLabel();
  a->One(OP_INC, a->Record(destructions));
  a->Two(OP_CMP_INT, IntOperand(0), a->Record(rise));
  a->Jump(OP_JEQ, done);
  a->Two(OP_REF_FROM_PTR, a->Record(vm->thisVariable), a->Record(keeper));
  a->Bind(done);
  a->Return();
  a->Finish(destructor);

  const int32_t live_before = vm->liveInstances;
  Variable* holder = Value(type, 0, VAR_STRONG, "holder");
  AssignStrongRef(&holder->value, type->NewInstance(false));
  AssignStrongRef(&holder->value, nullptr);
  EXPECT_EQ(destructions->value.i, 1);
  auto* risen = static_cast<ManagedInstance*>(static_cast<Instance*>(keeper->value.pointer));
  ASSERT_NE(risen, nullptr);
  EXPECT_EQ(risen->GetClass(), type);
  EXPECT_EQ(risen->RefCount(), 1);
  EXPECT_EQ(vm->liveInstances, live_before + 1);

  rise->value.i = 0;
  AssignStrongRef(&keeper->value, nullptr);
  EXPECT_EQ(destructions->value.i, 2);
  EXPECT_EQ(vm->liveInstances, live_before);
}

Funct* g_script_step = nullptr;
// A direct method that runs script and then works on its object again.
int32_t RunScriptThenReadSelf(Instance* self) {
  ScriptContext* vm = CurrentScriptVM;
  vm->CallFunction(vm->currentThread, g_script_step);
  return self->GetClass() != nullptr ? 1 : 0;
}

// The script the direct method runs drops the last reference to the object it was called on.
TEST_F(InterpreterProgramTest, DirectMethodKeepsItsObjectWhileItRunsScript) {
  ManagedClass* type = AddManagedClass("Target");
  // Too large for the small-block allocator: a freed object goes back to the heap at once.
  type->AddVariable(
      module->NewVariable(vm->intType, VAR_MEMBER | VAR_STATIC_ARRAY, 1024, false, "padding"));
  Funct* method = module->NewFunct(FUNC_NATIVE_DIRECT | FUNC_METHOD, "RunScriptThenReadSelf");
  method->code = DirectNative<&RunScriptThenReadSelf>();
  method->result = module->NewVariable(vm->intType, 0, 1, true, "result");
  type->AddFunction(method);
  Variable* holder = Value(type, 0, VAR_STRONG, "holder");
  g_script_step = ScriptFunction("Drop");
  a->One(OP_RELEASE, a->Record(holder));
  a->Return();
  a->Finish(g_script_step);

  const int32_t live_before = vm->liveInstances;
  AssignStrongRef(&holder->value, type->NewInstance(false));
  RunCode([&] {
    a->CallMethodDirect(a->CallSite(module, IndexOf(method, type), nullptr, a->Record(holder)), {});
    a->Return();
  });
  EXPECT_EQ(method->result->value.i, 1);
  EXPECT_EQ(holder->value.pointer, nullptr);
  EXPECT_EQ(vm->liveInstances, live_before);
}

void StopWithFive(ScriptArgs* /*args*/, Funct* /*funct*/) {
  CurrentScriptVM->Error("stop", 5);
}

// A stop whose value is a member of a null object has no value, yet still stops: the thread is
// parked as stopped, not ended onto the free list while the parked list holds it too.
TEST_F(InterpreterProgramTest, StopWithAValueOfANullObjectParksTheThreadStopped) {
  ManagedClass* type = AddManagedClass("Holder");
  Variable* x = AddMember(type, "x", vm->intType);
  Variable* holder = Value(type, 0, VAR_STRONG, "holder");
  Funct* worker = ScriptFunction("Worker");
  IntOperand(0);  // the value must not be operand 0
  a->StopThread(a->Member(a->PointerCell(holder), 0, x->memberSlot, x));
  a->Return();
  a->Finish(worker);

  Funct* main = ScriptFunction("Main");
  a->CallThread(a->CallSite(module, IndexOf(worker)), {});
  a->Return();
  a->Finish(main);

  Run(main);
  EXPECT_EQ(LastReason(hook), "NULL pointer to instance. Variable 'x'");
  ASSERT_EQ(vm->suspended.size(), 1u);
  ScriptThread* parked = vm->suspended[0].thread;
  EXPECT_EQ(vm->parkedThreads, parked);
  EXPECT_EQ(parked->threadState, THREAD_STOPPED);
  for (ScriptThread* free = vm->freeThreads; free != nullptr; free = free->nextFree) {
    EXPECT_NE(free, parked);
  }
}

TEST_F(InterpreterProgramTest, RunStateFiveFromANativeStopsAfterIt) {
  Funct* native = module->NewFunct(FUNC_NATIVE | FUNC_STATIC, "Stop");
  native->code = reinterpret_cast<void*>(&StopWithFive);
  native->result = vm->voidResult;
  module->AddGlobalFunction(native);
  Variable* after = Int(0);
  Funct* f = ScriptFunction("Stopped");
  a->CallNative(a->CallSite(module, IndexOf(native)), {}, true);
  const uint32_t next = a->Position();
  a->LoadImm(a->Record(after), 1);
  a->Return();
  const uint32_t* code = a->Finish(f);

  EXPECT_EQ(Run(f), 1u);  // the frame is still there
  EXPECT_EQ(after->value.i, 0);
  EXPECT_EQ(last_frame_ip, code + next);
  EXPECT_EQ(vm->lastExceptionCode, 5u);
}

uint32_t g_native_calls = 0;
void CountCall(ScriptArgs* /*args*/, Funct* /*funct*/) {
  ++g_native_calls;
}

TEST_F(InterpreterProgramTest, CalleeWithMoreThanSixteenParametersIsRefused) {
  Funct* native = module->NewFunct(FUNC_NATIVE | FUNC_STATIC, "Wide");
  native->code = reinterpret_cast<void*>(&CountCall);
  native->result = module->NewVariable(vm->intType, 0, 1, true, "result");
  native->result->value.i = 5;
  for (int i = 0; i < 17; ++i) {
    native->variables.Push(module->NewVariable(vm->intType, 0, 1, true, "p"));
  }
  native->paramCount = 17;
  module->AddGlobalFunction(native);
  const uint32_t arg = IntOperand(1);
  g_native_calls = 0;
  RunCode([&] {
    a->CallNative(
        a->CallSite(module, IndexOf(native)),
        {arg, arg, arg, arg, arg, arg, arg, arg, arg, arg, arg, arg, arg, arg, arg, arg, arg},
        true);
    a->Return();
  });
  EXPECT_EQ(g_native_calls, 0u);
  EXPECT_EQ(native->result->value.i, 0);
  EXPECT_NE(LastReason(hook).find("Too many arguments"), std::string::npos);
}

TEST_F(InterpreterProgramTest, NotNullArgumentThatIsNullAbandonsTheCall) {
  ManagedClass* type = AddManagedClass("Thing");
  Funct* native = module->NewFunct(FUNC_NATIVE | FUNC_STATIC, "Use");
  native->code = reinterpret_cast<void*>(&CountCall);
  native->result = vm->voidResult;
  native->variables.Push(module->NewVariable(type, VAR_NOT_NULL, 1, true, "thing"));
  native->paramCount = 1;
  module->AddGlobalFunction(native);
  Variable* null_thing = Value(type, 0, VAR_UNTRACKED, "target");
  g_native_calls = 0;
  RunCode([&] {
    a->CallNative(a->CallSite(module, IndexOf(native)), {a->Record(null_thing)}, true);
    a->Return();
  });
  EXPECT_EQ(g_native_calls, 0u);
  EXPECT_EQ(LastReason(hook), "NULL pointer to instance. Variable 'target'");
}

}  // namespace
}  // namespace tsr::test
