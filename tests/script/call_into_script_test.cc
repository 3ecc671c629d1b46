// Native code calling into script: native arguments packed by parameter kind, reference and
// array parameters on the caller's storage, result holders, body-less methods, call threads,
// functions with and without instance, and constructors with native arguments.

#include "script/natives/call_into_script.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/values/value_rules.h"
#include "support/script/script_assembler.h"
#include "support/script/script_module.h"
#include "support/script/script_test_tools.h"

namespace tsr {
namespace {

using test::ScriptModule;

// What the natives saw.
struct Seen {
  // One list shared by the natives here: each appends its function's name as it runs, so a single
  // comparison shows what ran, how often and in what order.
  std::vector<std::string> calls;
  int32_t number = 0;
  float ratio = 0;
  int32_t flag = 0;
  std::string text;
  Vector3 position{};
  // These are raw pointers that take no count, so recording an object doesn't disturb the
  // reference counts the tests check. The strong one is also an input: a test sets it before the
  // call and ReturnObject hands it out.
  Instance* strong = nullptr;
  Instance* weak = nullptr;
  Instance* plain = nullptr;
  Instance* self = nullptr;
  // Read while the call is running, so it includes the holds that the call itself takes and drops
  // again before the caller can look.
  int32_t self_count = 0;
  uint32_t thread_state = 0;
  uint64_t user_tag = 0;
  std::string call_stack;
};
// Natives are bare function pointers with no room for a test context, so they report through this
// global. It outlives a single test, which is why the fixture constructor resets it.
Seen g_seen;

// The two overloads let the compiler match a native against one of the known signatures before its
// type is erased to void*. After that nothing checks it, so the flags given with the entry must
// fit: the native without a self parameter is registered with FUNC_STATIC.
void* Entry(ScriptMethodNative method) {
  return reinterpret_cast<void*>(method);
}
void* Entry(ScriptNative native) {
  return reinterpret_cast<void*>(native);
}

// Has to run inside the native, because a thread taken just for the call is no longer current once
// it returns. With no current thread the state and tag become 0 and the stack text becomes empty,
// overwriting what an earlier call left.
void RecordThread() {
  const ScriptThread* thread = CurrentScriptVM->currentThread;
  g_seen.thread_state = thread != nullptr ? thread->threadState : 0;
  g_seen.user_tag = thread != nullptr ? thread->userTag : 0;
  char text[512];
  CurrentScriptVM->FormatCallStack(text, sizeof(text));
  g_seen.call_stack = thread != nullptr ? text : "";
}

// Reads eight arguments by fixed position, so the order of the reads must match the order in which
// the test adds the parameters of OnHit.
void Hit(Instance* self, ScriptArgs* args, Funct* funct) {
  g_seen.calls.emplace_back(funct->name);
  g_seen.self = self;
  g_seen.number = *static_cast<int32_t*>(args->values[0]);
  g_seen.ratio = *static_cast<float*>(args->values[1]);
  g_seen.flag = *static_cast<int32_t*>(args->values[2]);
  g_seen.text = CellText(args->values[3]);
  g_seen.position = *GetVectorArg(args->values[4]);
  // The parameter is passed along with the cell because the cell alone is ambiguous: a strong one
  // holds the object, a weak one holds the object's tracker, and both must come out as the object.
  g_seen.strong = GetObjectArg(args->values[5], args->params[5]);
  g_seen.weak = GetObjectArg(args->values[6], args->params[6]);
  g_seen.plain = GetObjectArg(args->values[7], args->params[7]);
  RecordThread();
  // Doubled as unsigned because the saturation cases pass the int32_t limits, where signed
  // doubling would overflow. 7 gives 14, while INT32_MAX wraps to -2.
  funct->result->value.i = static_cast<int32_t>(static_cast<uint32_t>(g_seen.number) * 2u);
}

void Record(Instance* self, ScriptArgs* /*args*/, Funct* funct) {
  g_seen.calls.emplace_back(funct->name);
  g_seen.self = self;
  // RefCount belongs to ManagedInstance, so the class is asked before the downcast. For a null or
  // unmanaged self the recorded count stays as it was.
  if (self != nullptr && self->GetClass()->IsManaged()) {
    g_seen.self_count = static_cast<ManagedInstance*>(self)->RefCount();
  }
  RecordThread();
}

void RecordStatic(ScriptArgs* /*args*/, Funct* funct) {
  g_seen.calls.emplace_back(funct->name);
  RecordThread();
}

// Records its name with the first argument, as a constructor that takes an int.
void RecordWithNumber(Instance* self, ScriptArgs* args, Funct* funct) {
  // Record goes first because it appends the entry that the number is then added to.
  Record(self, args, funct);
  // Without this check a constructor declared with no parameters would read an argument slot that
  // it doesn't have; it records its bare name instead.
  if (funct->paramCount > 0) {
    g_seen.calls.back() += " " + std::to_string(*static_cast<int32_t*>(args->values[0]));
  }
}

// Writes through an int[3] reference parameter and reads an array parameter.
void Fill(Instance* /*self*/, ScriptArgs* args, Funct* funct) {
  // The cell of a reference parameter holds the address of the storage it stands for, so the write
  // to element 1 lands in the caller's array.
  auto* values = static_cast<int32_t*>(CellPointer(args->values[0]));
  values[1] = 42;
  const auto* list = static_cast<const float*>(CellPointer(args->values[1]));
  // For an array argument dim1 carries the caller's element count. With 4 elements the next line
  // reads list[3], the last one; an empty array would make that index -1, so callers must pass at
  // least one element.
  g_seen.number = args->params[1]->dim1;
  g_seen.ratio = list[g_seen.number - 1];
  g_seen.calls.emplace_back(funct->name);
}

void ReturnObject(Instance* /*self*/, ScriptArgs* /*args*/, Funct* funct) {
  // Takes a count for the result cell, on top of the one the test holds. The result holder is what
  // gives it back.
  AssignStrongRef(&funct->result->value, g_seen.strong);
}

class CallIntoScriptTest : public ::testing::Test {
 protected:
  CallIntoScriptTest() {
    g_seen = Seen{};
    target_ = m_.AddManagedClass("Target");
  }
  ScriptContext* vm() { return m_.root(); }
  // Gives the zero-based slot that the call functions expect. This differs from constructorIndex
  // and destructorIndex, which are set one higher. A function that isn't in the table gives ~0u.
  uint32_t IndexOf(const Funct* funct) {
    for (uint32_t i = 0; i < target_->functions.Count(); ++i) {
      if (target_->functions[i] == funct) return i;
    }
    return ~0u;
  }
  // Builds by hand a parameter with array flags and an element count. The variable list and
  // paramCount must grow together, or the packed arguments and the declared parameters no longer
  // line up.
  Variable* AddArrayParam(Funct* funct, VarType* type, uint32_t flags, uint32_t count,
                          const char* name) {
    Variable* param = m_.module()->NewVariable(type, VAR_STATIC_ARRAY | flags, count, true,
                                               m_.module()->InternString(name));
    funct->variables.Push(param);
    ++funct->paramCount;
    return param;
  }

  ScriptModule m_;
  ManagedClass* target_;
};

TEST_F(CallIntoScriptTest, BodylessMethodsGiveTheDefaultResultAndRunNothing) {
  Class* plain = m_.AddClass("Plain");
  // The expected values are compared as pointers, so each case demands the shared default variable
  // of the root context and not merely an equal value.
  const struct {
    const char* what;
    VarType* type;
    Variable* expected;
  } cases[] = {
      {"int", vm()->intType, vm()->intResult},
      {"bool", vm()->boolType, vm()->intResult},
      {"pointer", vm()->pointerType, vm()->intResult},
      {"float", vm()->floatType, vm()->floatResult},
      {"vector", vm()->vectorType, vm()->vectorResult},
      {"string", vm()->stringType, vm()->stringResult},
      {"ResourceName", vm()->resourceNameType, vm()->stringResult},
      {"object", plain, vm()->nullArg},
      {"void", vm()->voidType, nullptr},
  };
  RefPtr<ManagedInstance> self = MakeInstanceRef(target_->NewInstance(false));
  for (const auto& c : cases) {
    // No entry is passed, which is what makes this a method without a body.
    Funct* method = m_.AddMethod(target_, c.what, FUNC_SCRIPT);
    if (c.type != vm()->voidType) m_.SetResult(method, c.type);
    Variable* param = m_.AddParam(method, vm()->intType, 0, "n");
    ScriptResult result;
    // The 5 is a marker: had the argument been packed, the parameter would hold 5 instead of its
    // initial 0.
    self->CallMethod(&result, IndexOf(method), CallOptions{}, 5);
    EXPECT_EQ(result.Get(), c.expected) << c.what;
    EXPECT_EQ(param->value.i, 0) << c.what << ": arguments were packed";
  }
  EXPECT_EQ(vm()->currentThread, nullptr);

  // No method at the index: an empty holder, whatever it held before.
  ScriptResult result(vm()->intResult);
  // Count() is one past the last slot, the smallest index that has no method.
  CallScriptMethod(self.Get(), &result, target_->functions.Count(), 1);
  EXPECT_FALSE(result);
}

TEST_F(CallIntoScriptTest, NativeArgumentsFillTheParametersByKind) {
  // Not a managed class: its instances have no reference count, so the weapon is passed as a plain
  // pointer and deleted by hand at the end.
  Class* plain_class = m_.AddClass("Plain");
  Funct* hit = m_.AddMethod(target_, "OnHit", FUNC_NATIVE, Entry(&Hit));
  m_.SetResult(hit, vm()->intType);
  m_.AddParam(hit, vm()->intType, 0, "damage");
  m_.AddParam(hit, vm()->floatType, 0, "ratio");
  m_.AddParam(hit, vm()->boolType, 0, "critical");
  Variable* zone = m_.AddParam(hit, vm()->stringType, 0, "zone");
  m_.AddParam(hit, vm()->vectorType, 0, "position");
  Variable* strong = m_.AddParam(hit, target_, VAR_STRONG, "attacker");
  // Without VAR_STRONG a parameter of a managed class is weak. The weapon parameter below has the
  // same flags but an unmanaged class, so it is neither strong nor weak.
  Variable* weak = m_.AddParam(hit, target_, 0, "witness");
  m_.AddParam(hit, plain_class, 0, "weapon");

  RefPtr<ManagedInstance> self = MakeInstanceRef(target_->NewInstance(false));
  RefPtr<ManagedInstance> other = MakeInstanceRef(target_->NewInstance(false));
  Instance* weapon = plain_class->NewInstance(false);
  const std::string zone_text = "head";
  ScriptResult result;
  CallScriptMethod(self.Get(), &result, IndexOf(hit), 7, 2, true, zone_text, Vector3{1, 2, 3},
                   other.Get(), other.Get(), weapon);

  EXPECT_EQ(g_seen.calls, std::vector<std::string>{"OnHit"});
  EXPECT_EQ(g_seen.self, self.Get());
  EXPECT_EQ(g_seen.number, 7);
  EXPECT_EQ(g_seen.ratio, 2.0f);  // an integer for a float parameter is converted
  EXPECT_EQ(g_seen.flag, 1);
  EXPECT_EQ(g_seen.text, "head");
  EXPECT_NE(zone->value.text, zone_text.c_str());  // the parameter holds a copy
  EXPECT_EQ(g_seen.position.x, 1.0f);
  EXPECT_EQ(g_seen.position.z, 3.0f);
  EXPECT_EQ(g_seen.strong, other.Get());
  EXPECT_EQ(g_seen.weak, other.Get());
  EXPECT_EQ(g_seen.plain, weapon);
  EXPECT_EQ(g_seen.call_stack, "\nClass:      'Target'\nFunction: 'OnHit'");
  EXPECT_EQ(g_seen.thread_state, uint32_t{THREAD_MAIN});  // taken for the call
  EXPECT_EQ(vm()->currentThread, nullptr);
  ASSERT_TRUE(result);
  // Twice the damage of 7, computed by Hit in the method's own result variable and read here
  // through the holder.
  EXPECT_EQ(result->value.i, 14);
  // Strong parameters count on the object, weak ones on its tracker.
  EXPECT_EQ(other->RefCount(), 2);
  EXPECT_EQ(CellPointer(weak), other->GetTracker());

  // Null texts and objects clear the parameters.
  CallScriptMethod(self.Get(), &result, IndexOf(hit), 1, 0.5, false,
                   static_cast<const char*>(nullptr), Vector3{}, nullptr, nullptr, nullptr);
  // A null text becomes the shared empty string, so the parameter still points at readable text.
  EXPECT_EQ(zone->value.text, vm()->emptyString);
  EXPECT_EQ(CellPointer(strong), nullptr);
  EXPECT_EQ(CellPointer(weak), nullptr);
  // Parameters keep their values after a call, so the strong one was still holding the object.
  // Passing null dropped that count, from 2 to 1.
  EXPECT_EQ(other->RefCount(), 1);
  EXPECT_EQ(g_seen.ratio, 0.5f);

  // A float for an integer parameter is truncated and saturated; NaN gives 0.
  const struct {
    double given;
    int32_t seen;
  } floats_for_ints[] = {{-2.9, -2},
                         {1e20, INT32_MAX},
                         {-1e20, INT32_MIN},
                         {std::numeric_limits<double>::quiet_NaN(), 0}};
  // -2.9 becomes -2, not -3, as the fraction is cut toward zero, and 1e20 stops at the largest
  // int32_t instead of wrapping.
  for (const auto& c : floats_for_ints) {
    CallScriptMethod(self.Get(), &result, IndexOf(hit), c.given, 0.5, false,
                     static_cast<const char*>(nullptr), Vector3{}, nullptr, nullptr, nullptr);
    EXPECT_EQ(g_seen.number, c.seen) << c.given;
  }
  weapon->DeleteObject();
}

TEST_F(CallIntoScriptTest, ReferenceAndArrayParametersUseTheCallersStorage) {
  Funct* fill = m_.AddMethod(target_, "Fill", FUNC_NATIVE, Entry(&Fill));
  // This parameter owns storage for three ints, whereas the list below has a count of 0 and points
  // at nothing until a call supplies elements.
  Variable* values = AddArrayParam(fill, vm()->intType, VAR_REF_A, 3, "values");
  Variable* list = AddArrayParam(fill, vm()->floatType, VAR_ARRAY_ARG, 0, "list");
  // Remembered so that the checks below can tell a restored pointer from one still aimed at the
  // caller's array.
  void* const own_values = values->value.pointer;

  int32_t caller_values[3] = {1, 2, 3};
  float caller_floats[4] = {0.5f, 1.5f, 2.5f, 3.5f};
  // An array argument: the element pointer and the 16-bit count after it.
  struct {
    float* elements;
    uint16_t count;
  } caller_list{caller_floats, 4};

  {
    // The inner block matters: the redirects put the parameters back when they go out of scope, so
    // the redirected state is checked inside and the restored state after it.
    ParamRedirects redirects;
    const auto args =
        MakeNativeArgs(ScriptStorageRef{caller_values}, ScriptStorageRef{&caller_list});
    EXPECT_EQ(vm()->PackArguments(fill, args, 0, &redirects), 1u);  // the reference only
    EXPECT_EQ(values->value.pointer, caller_values);
    EXPECT_EQ(list->value.pointer, caller_floats);
    EXPECT_EQ(list->dim1, 4);
  }
  EXPECT_EQ(values->value.pointer, own_values);
  EXPECT_EQ(list->value.pointer, nullptr);
  EXPECT_EQ(list->dim1, 0);

  RefPtr<ManagedInstance> self = MakeInstanceRef(target_->NewInstance(false));
  ScriptResult result;
  CallScriptMethod(self.Get(), &result, IndexOf(fill), ScriptStorageRef{caller_values},
                   ScriptStorageRef{&caller_list});
  EXPECT_EQ(g_seen.calls, std::vector<std::string>{"Fill"});
  EXPECT_EQ(caller_values[1], 42);
  EXPECT_EQ(g_seen.number, 4);
  EXPECT_EQ(g_seen.ratio, 3.5f);
  // Pointed back after the call: nothing of the caller's stays in the parameters.
  EXPECT_EQ(values->value.pointer, own_values);
  EXPECT_EQ(list->value.pointer, nullptr);

  // A value of no fitting form leaves the parameter alone.
  ParamRedirects redirects;
  // Neither a plain number nor a text is a storage reference, so there is nothing to point the
  // parameters at and no redirect is counted.
  EXPECT_EQ(vm()->PackArguments(fill, MakeNativeArgs(5, "text"), 0, &redirects), 0u);
  EXPECT_EQ(values->value.pointer, own_values);
}

TEST_F(CallIntoScriptTest, TheResultHolderReleasesTheObjectItHolds) {
  Funct* make = m_.AddMethod(target_, "Make", FUNC_NATIVE, Entry(&ReturnObject));
  // The result must be a strong variable for ReturnObject's count to have an owner that the holder
  // can release.
  make->result = m_.module()->NewVariable(target_, VAR_STRONG, 1, true, "result");
  RefPtr<ManagedInstance> self = MakeInstanceRef(target_->NewInstance(false));
  RefPtr<ManagedInstance> made = MakeInstanceRef(target_->NewInstance(false));
  g_seen.strong = made.Get();
  {
    ScriptResult result;
    self->CallMethod(&result, IndexOf(make), CallOptions{});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->value.pointer, made.Get());
    // One count belongs to the local reference and one to the method's result. Moving the holder
    // passes the second along without adding a third, and the end of the block releases it,
    // leaving 1.
    EXPECT_EQ(made->RefCount(), 2);
    ScriptResult moved = std::move(result);
    EXPECT_FALSE(result);
    EXPECT_EQ(made->RefCount(), 2);
  }
  EXPECT_EQ(made->RefCount(), 1);
  EXPECT_EQ(make->result->value.pointer, nullptr);
}

TEST_F(CallIntoScriptTest, CallsRunOnTheCurrentThreadOrOnOneOfTheirOwn) {
  Funct* tick = m_.AddMethod(target_, "Tick", FUNC_NATIVE, Entry(&Record));
  RefPtr<ManagedInstance> self = MakeInstanceRef(target_->NewInstance(false));
  // Leaves a thread current with tag 9, which tells a call that reuses this thread from one that
  // brings its own tag.
  ScriptThread* main_thread = vm()->AcquireThread(m_.module(), ThreadStartOptions{0, 9});

  ScriptResult result;
  self->CallMethod(&result, IndexOf(tick), CallOptions{});
  EXPECT_EQ(g_seen.thread_state, uint32_t{THREAD_MAIN});
  EXPECT_EQ(g_seen.user_tag, 9u);

  self->CallMethod(&result, IndexOf(tick), CallOptions{kCallOnNewThread, 0x55});
  EXPECT_EQ(g_seen.thread_state, uint32_t{THREAD_STARTED});
  EXPECT_EQ(g_seen.user_tag, 0x55u);
  // The call's own thread was stacked on top of this one. Afterwards the old thread must be
  // current again, with no frame left on it and no leftover this object.
  EXPECT_EQ(vm()->currentThread, main_thread);
  EXPECT_EQ(main_thread->frameCount, 0u);
  EXPECT_EQ(vm()->thisVariable->value.pointer, nullptr);
  EXPECT_EQ(g_seen.calls.size(), 2u);
  vm()->EndThread();
}

// A call on a thread of its own still nests on the caller's native stack: the frames of the
// threads below count against the frame limit.
TEST_F(CallIntoScriptTest, NewThreadCallPastTheFrameLimitIsRefused) {
  Funct* tick = m_.AddMethod(target_, "Tick", FUNC_NATIVE, Entry(&Record));
  // Only used to fill the stack with frames. Its eight bytes are never executed.
  Funct* busy = m_.AddFunction("Busy", FUNC_SCRIPT, m_.module()->pool.Allocate(8));
  RefPtr<ManagedInstance> self = MakeInstanceRef(target_->NewInstance(false));
  test::ReportRecorder hook(vm());
  ScriptThread* main_thread = vm()->AcquireThread(m_.module(), ThreadStartOptions{0, 0});
  // Leaves room for exactly one more call: with kMaxScriptFrames - 2 frames below, the first call
  // runs, and after one further push the second is refused.
  while (main_thread->frameCount < kMaxScriptFrames - 2) {
    ASSERT_NE(vm()->PushFrame(main_thread, busy, nullptr), nullptr);
  }

  ScriptResult result;
  self->CallMethod(&result, IndexOf(tick), CallOptions{kCallOnNewThread, 0});
  EXPECT_EQ(g_seen.calls.size(), 1u);
  EXPECT_TRUE(hook.reports.empty());

  vm()->PushFrame(main_thread, busy, nullptr);
  self->CallMethod(&result, IndexOf(tick), CallOptions{kCallOnNewThread, 0});
  EXPECT_EQ(g_seen.calls.size(), 1u);
  EXPECT_NE(hook.AllText().find("Stack overflow"), std::string::npos);
  EXPECT_EQ(vm()->currentThread, main_thread);
  // The refused call must leave no hold on the object behind.
  EXPECT_EQ(self->RefCount(), 1);

  while (main_thread->frameCount > 0) vm()->PopFrame(main_thread, main_thread->TopFrame());
  // Pairs with AcquireThread, after the frames pushed by hand have been popped by hand.
  vm()->EndThread();
}

// Native code calls a script method that drops the script's last reference to its object and
// then writes one of its members: the call's frame holds the object until it returns.
TEST_F(CallIntoScriptTest, MethodMayDropItsObjectsLastReference) {
  Variable* hits = m_.AddMember(target_, "hits", vm()->intType);
  // Too large for the small-block allocator: a freed object goes back to the heap at once.
  m_.AddMember(target_, "padding", vm()->intType, 0, 1024);
  Variable* holder = m_.module()->NewVariable(target_, VAR_STRONG, 1, true, "holder");
  Funct* method = m_.AddMethod(target_, "Drop", FUNC_SCRIPT);
  test::ScriptAssembler a(m_.module());
  // The release clears the only strong reference before the increment goes through this to a
  // member, so the increment touches freed memory unless the frame holds the object.
  a.One(OP_RELEASE, a.Record(holder));
  a.One(OP_INC, a.Member(a.PointerCell(vm()->thisVariable), 0, hits->memberSlot, hits));
  a.Return();
  a.Finish(method);

  const int32_t live_before = vm()->liveInstances;
  for (const uint8_t flags : {uint8_t{0}, kCallOnNewThread}) {
    SCOPED_TRACE(static_cast<int>(flags));
    Instance* object = target_->NewInstance(false);
    // A new instance starts without a count, so this makes the holder its sole owner. The raw
    // pointer may not be used once the call has returned.
    AssignStrongRef(&holder->value, object);
    ScriptResult result;
    object->CallMethod(&result, IndexOf(method), CallOptions{flags, 0});
    EXPECT_EQ(holder->value.pointer, nullptr);
    // Back to the starting count: the frame's hold was the last one, and dropping it destroyed the
    // object.
    EXPECT_EQ(vm()->liveInstances, live_before);
  }
  EXPECT_EQ(vm()->currentThread, nullptr);
}

TEST_F(CallIntoScriptTest, FunctionsWithAndWithoutInstance) {
  Funct* global = m_.AddFunction("Global", FUNC_NATIVE | FUNC_STATIC, Entry(&RecordStatic));
  Funct* method = m_.AddMethod(target_, "Method", FUNC_NATIVE, Entry(&Record));
  RefPtr<ManagedInstance> self = MakeInstanceRef(target_->NewInstance(false));

  // No thread is current here, so the call has to take one for itself and give it up again.
  vm()->CallFunction(vm()->currentThread, global);
  EXPECT_EQ(g_seen.call_stack, "\nFunction: 'Global'");
  // Skipped without running, which is why the list below holds "Method" once and not twice.
  vm()->CallFunctionOn(nullptr, method, nullptr);  // a method needs its instance
  vm()->CallFunctionOn(nullptr, method, self.Get());
  EXPECT_EQ(g_seen.calls, (std::vector<std::string>{"Global", "Method"}));
  EXPECT_EQ(g_seen.self, self.Get());
  EXPECT_EQ(g_seen.self_count, 2);  // the caller's and the frame's
  EXPECT_EQ(g_seen.call_stack, "\nClass:      'Target'\nFunction: 'Method'");
  EXPECT_EQ(self->RefCount(), 1);
  EXPECT_EQ(vm()->currentThread, nullptr);
}

TEST_F(CallIntoScriptTest, ScriptMethodsRunInTheInterpreterWithThePackedArguments) {
  // Twice(n): result = n + n on line 6 of "player.c", then result / 0 on line 7, which is
  // reported with the call stack and goes on. The frame shows its last stored position: the
  // function's start, as nothing between stores it.
  Funct* twice = m_.AddMethod(target_, "Twice", FUNC_SCRIPT);
  m_.SetResult(twice, vm()->intType);
  Variable* n = m_.AddParam(twice, vm()->intType, 0, "n");
  // Nothing assigns this variable, so the division by zero relies on its storage starting at 0.
  Variable* zero = m_.module()->NewVariable(vm()->intType, 0, 1, true, "zero");
  test::ScriptAssembler a(m_.module());
  // The result cell serves as target of the addition and as both dividend and target of the
  // division. The failed division leaves it alone, so 21 + 21 still comes out as 42.
  const uint32_t result = a.Record(twice->result);
  a.Line(6, a.AddFile("player.c"));
  a.Three(OP_ADD, a.Local(0, n), a.Local(0, n), result);
  a.Line(7);
  a.Three(OP_DIV, result, a.Record(zero), result);
  a.Return();
  a.Finish(twice);

  test::ReportRecorder hook(vm());
  RefPtr<ManagedInstance> self = MakeInstanceRef(target_->NewInstance(false));
  ScriptResult out;
  CallScriptMethod(self.Get(), &out, IndexOf(twice), 21);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->value.i, 42);
  ASSERT_EQ(hook.reports.size(), 1u);
  EXPECT_NE(hook.reports[0].find("\nClass:      'Target'\nFunction: 'Twice'\nStack trace:"
                                 "\nplayer.c:6 Function Twice"),
            std::string::npos)
      << hook.reports[0];
  EXPECT_EQ(self->RefCount(), 1);
  EXPECT_EQ(vm()->currentThread, nullptr);

  // On a thread of its own, with the thread current during the run and gone after it.
  vm()->exceptionReported = 0;
  self->CallMethod(&out, IndexOf(twice), CallOptions{kCallOnNewThread, 0}, -4);
  EXPECT_EQ(out->value.i, -8);
  EXPECT_EQ(vm()->currentThread, nullptr);
  // The finished thread was kept on the free list for reuse.
  EXPECT_NE(vm()->freeThreads, nullptr);
}

TEST_F(CallIntoScriptTest, ConstructorsWithArgumentsBaseFirstDestructorsDerivedFirst) {
  const struct {
    const char* what;
    bool derived_constructor;
    std::vector<std::string> expected;
  } cases[] = {
      {"three constructors", true, {"Base", "Middle", "Derived 7", "~Derived", "~Middle", "~Base"}},
      // The nearest constructor with a body takes the arguments.
      {"derived without constructor", false, {"Base", "Middle 7", "~Derived", "~Middle", "~Base"}},
  };
  int suffix = 0;
  for (const auto& c : cases) {
    // Both rounds add classes to the same module, so the number keeps their names apart, as in B0
    // and B1.
    const std::string tag = std::to_string(suffix++);
    auto add = [&](ManagedClass* type, const char* name, bool constructor, bool param) {
      if (constructor) {
        Funct* funct = m_.AddMethod(type, name, FUNC_NATIVE, Entry(&RecordWithNumber));
        if (param) m_.AddParam(funct, vm()->intType, 0, "n");
        // Read after the method is added, so the stored index is one more than its zero-based
        // slot. Moving this line above the add would name the function before it.
        type->constructorIndex = static_cast<uint16_t>(type->functions.Count());
      }
      m_.AddMethod(type, (std::string("~") + name).c_str(), FUNC_NATIVE, Entry(&Record));
      type->destructorIndex = static_cast<uint16_t>(type->functions.Count());
    };
    ManagedClass* base = m_.AddManagedClass(("B" + tag).c_str());
    add(base, "Base", true, false);
    ManagedClass* middle = m_.AddManagedClass(("M" + tag).c_str(), base);
    // Middle takes the number only when Derived has no constructor, since the arguments go to the
    // nearest one.
    add(middle, "Middle", true, !c.derived_constructor);
    ManagedClass* derived = m_.AddManagedClass(("D" + tag).c_str(), middle);
    add(derived, "Derived", c.derived_constructor, true);

    g_seen = Seen{};
    // Created with constructors switched off, so that the explicit call below is the only one to
    // run them.
    Instance* object = CreateInstance(m_.module(), derived, false, nullptr);
    RefPtr<ManagedInstance> held = MakeInstanceRef(object);
    vm()->CallConstructorsWithArgs(derived, object, MakeNativeArgs(7));
    // Held by the caller, the constructor hold and the frame while constructors run.
    EXPECT_EQ(g_seen.self_count, 3) << c.what;
    EXPECT_EQ(held->RefCount(), 1) << c.what;
    // Dropping the last reference runs the destructors, which append to the same list, so the
    // order can only be compared after this.
    held.Release();
    EXPECT_EQ(g_seen.calls, c.expected) << c.what;
    EXPECT_EQ(vm()->liveInstances, 0) << c.what;

    // Made with its constructors run on the arguments.
    g_seen = Seen{};
    RefPtr<ManagedInstance> made =
        MakeInstanceRef(CreateInstance(m_.module(), derived, true, nullptr, 3));
    // The object is still held, so only constructors are listed: three, or two when Derived has
    // none. The last entry is then "Derived 3" or "Middle 3".
    EXPECT_EQ(g_seen.calls.size(), 3u - (c.derived_constructor ? 0 : 1)) << c.what;
    EXPECT_EQ(g_seen.calls.back().back(), '3') << c.what;
  }
}

TEST_F(CallIntoScriptTest, OnlyTheNearestConstructorTakesTheArguments) {
  // A base constructor with more parameters than the nearest one gets its own, fresh ones.
  ManagedClass* base = m_.AddManagedClass("WideBase");
  // Two parameters against the single argument given: reading the arguments here would run past
  // their end.
  Funct* wide = m_.AddMethod(base, "Wide", FUNC_NATIVE, Entry(&RecordWithNumber));
  m_.AddParam(wide, vm()->intType, 0, "a");
  m_.AddParam(wide, vm()->intType, 0, "b");
  base->constructorIndex = static_cast<uint16_t>(base->functions.Count());
  ManagedClass* derived = m_.AddManagedClass("Narrow", base);
  Funct* narrow = m_.AddMethod(derived, "Narrow", FUNC_NATIVE, Entry(&RecordWithNumber));
  m_.AddParam(narrow, vm()->intType, 0, "n");
  derived->constructorIndex = static_cast<uint16_t>(derived->functions.Count());

  g_seen = Seen{};
  RefPtr<ManagedInstance> made =
      MakeInstanceRef(CreateInstance(m_.module(), derived, true, nullptr, 9));
  // Base first: Wide sees 0 in its own first parameter, not the 9 meant for Narrow.
  EXPECT_EQ(g_seen.calls, (std::vector<std::string>{"Wide 0", "Narrow 9"}));
}

}  // namespace
}  // namespace tsr
