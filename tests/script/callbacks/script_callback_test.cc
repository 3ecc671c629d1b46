// Binding function values into callbacks and calling them: the errors of bad values, and calls
// whose object or module has gone meanwhile.

#include "script/callbacks/script_callback.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "callback_fixture.h"
#include "script/context/script_context.h"
#include "script/natives/call_into_script.h"

namespace tsr {
namespace {

using test::Answer;
using test::CallbackFixture;
using test::FunctionValue;

// Adds nothing to the shared fixture; it gives these tests a group name of their own.
class ScriptCallbackTest : public CallbackFixture {};

// Function indexes start at 1, so 0 and anything above the function count are invalid. Every bad
// value must still give a callback object, one with nothing in it, whose call has no result.
TEST_F(ScriptCallbackTest, BadValuesLeaveTheCallbackEmptyAndRaiseWhereTheyMust) {
  ManagedClass* type = m.AddManagedClass("Target");
  Counted method = ScriptFunction("OnHit", Answer::kTrue, type);
  ScriptFunction("Global", Answer::kTrue);
  RefPtr<ManagedInstance> object = NewObject(type);
  const uint16_t methods = static_cast<uint16_t>(type->functions.Count());
  const uint16_t globals = static_cast<uint16_t>(m.module()->functions.Count());
  const uint16_t class_index = ClassIndex(type);
  // The last method's index equals the number of functions. This makes `methods + 1` the first
  // index out of range: with one function, 1 is good while 0 and 2 are bad.
  ASSERT_EQ(MethodIndex(type, method.funct), methods);

  struct Case {
    const char* name;
    uint16_t function_index;
    uint16_t class_index;
    bool bound;
    const char* raised;  // null: nothing raised
  };
  // The first five cases have a bad function index and must raise. In the last one function index
  // 1 exists, so the unknown class index is the sole cause, and that one stays silent.
  const Case cases[] = {
      {"method one past the class's functions", static_cast<uint16_t>(methods + 1), class_index,
       true, "Invalid callback error"},
      {"method index 0", 0, class_index, true, "Invalid callback error"},
      {"unbound method one past the functions", static_cast<uint16_t>(methods + 1), class_index,
       false, "Invalid callback error"},
      {"global one past the functions", static_cast<uint16_t>(globals + 1), 0, false,
       "Invalid callback error"},
      {"global index 0", 0, 0, false, "Invalid callback error"},
      {"class index naming no type", 1, 999, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared so that the text found below can only come from the current case.
    hook.reports.clear();
    m.root()->exceptionReported = 0;  // report every case, not only the first
    // The counter runs on through the loop, so each case compares against its value from just
    // before.
    const uint32_t exceptions = m.root()->exceptionCount;
    FunctionValue value(m.module(), c.function_index, c.class_index,
                        c.bound ? object.Get() : nullptr);
    std::unique_ptr<ScriptCallback> callback(NewCallback(value.get()));
    EXPECT_EQ(callback->function, nullptr);
    EXPECT_EQ(callback->functionClass, nullptr);
    EXPECT_FALSE(callback->owner);
    EXPECT_FALSE(callback->boundObject);
    EXPECT_FALSE(callback->Invoke(nullptr));
    if (c.raised != nullptr) {
      // The count is read after both the binding and the call, so exactly one exception means that
      // calling the empty callback raised nothing more.
      EXPECT_EQ(m.root()->exceptionCount, exceptions + 1);
      EXPECT_NE(hook.AllText().find(c.raised), std::string::npos) << hook.AllText();
    } else {
      EXPECT_EQ(m.root()->exceptionCount, exceptions);
    }
  }
  EXPECT_EQ(method.Calls(), 0);
}

// The indexes are valid here and only the object is missing. The error is raised while binding,
// before any call.
TEST_F(ScriptCallbackTest, MethodWithoutLiveObjectRaisesAndNeverRuns) {
  ManagedClass* type = m.AddManagedClass("Target");
  Counted method = ScriptFunction("OnHit", Answer::kTrue, type);
  FunctionValue value(m.module(), MethodIndex(type, method.funct), ClassIndex(type));
  std::unique_ptr<ScriptCallback> callback(NewCallback(value.get()));
  EXPECT_NE(hook.AllText().find("NullPointerError"), std::string::npos);
  // The function is still recorded, so a set `function` does not mean the callback can run. The
  // empty `functionContext` shows that it cannot.
  EXPECT_EQ(callback->function, method.funct);
  EXPECT_FALSE(callback->functionContext);
  EXPECT_FALSE(callback->Invoke(nullptr));
  EXPECT_EQ(method.Calls(), 0);
}

TEST_F(ScriptCallbackTest, NullValueOrMissingModuleGivesAnEmptyCallback) {
  ScriptFunction("Global", Answer::kTrue);
  FunctionValue no_module(nullptr, 1);
  // The cast gives both list elements one type; a bare `nullptr` would keep the compiler from
  // deducing the list.
  for (const FunctionRef* value : {static_cast<const FunctionRef*>(nullptr), no_module.get()}) {
    std::unique_ptr<ScriptCallback> callback(NewCallback(value));
    EXPECT_EQ(callback->function, nullptr);
    EXPECT_FALSE(callback->Invoke(nullptr));
  }
  // A missing value or module counts as having no callback, not as an error.
  EXPECT_EQ(m.root()->exceptionCount, 0u);
}

TEST_F(ScriptCallbackTest, BoundMethodRunsOnItsObjectUntilTheObjectGoes) {
  ManagedClass* type = m.AddManagedClass("Target");
  Counted method = ScriptFunction("OnHit", Answer::kTrue, type);
  RefPtr<ManagedInstance> object = NewObject(type);
  FunctionValue value(m.module(), MethodIndex(type, method.funct), ClassIndex(type), object.Get());
  std::unique_ptr<ScriptCallback> callback(NewCallback(value.get()));
  // The callback knows its object without keeping it alive, which the release below shows.
  ASSERT_EQ(callback->GetBoundObject(), object.Get());

  {
    // The braces end the result's life before the object is released, so it plays no part in the
    // second half.
    ScriptResult result = callback->Invoke(nullptr);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->value.i, 1);
  }
  EXPECT_EQ(method.Calls(), 1);

  // The result variable still says true from the call above; that is not an answer.
  object.Release();
  EXPECT_EQ(callback->GetBoundObject(), nullptr);
  // A false result here means that no call took place. Callers must test this before they read the
  // result variable, which keeps the value of the previous call.
  EXPECT_FALSE(callback->Invoke(nullptr));
  EXPECT_EQ(method.Calls(), 1);
}

// The method drops the script's last reference to its object, then writes one of its members.
TEST_F(ScriptCallbackTest, BoundMethodMayDropItsObjectsLastReference) {
  ManagedClass* type = m.AddManagedClass("Target");
  Variable* hits = m.AddMember(type, "hits", m.root()->intType);
  // Too large for the small-block allocator: a freed object goes back to the heap at once.
  m.AddMember(type, "padding", m.root()->intType, 0, 1024);
  // The strong cell holds the script's counted reference to the object, and the method empties it
  // while running.
  Variable* holder = m.module()->NewVariable(type, VAR_STRONG, 1, true, "holder");
  Funct* method = m.AddMethod(type, "OnHit", FUNC_SCRIPT | FUNC_METHOD);
  // The order is the point: the reference is released first, then the member is written through
  // `this`. The write has a live target only if the callback holds the object for the length of
  // the call.
  assembler.One(OP_RELEASE, assembler.Record(holder));
  assembler.One(OP_INC, assembler.Member(assembler.PointerCell(m.root()->thisVariable), 0,
                                         hits->memberSlot, hits));
  assembler.Return();
  assembler.Finish(method);

  // Taken before the object exists, so an equal count at the end proves that it was freed.
  const int32_t live_before = m.root()->liveInstances;
  Instance* object = type->NewInstance(false);
  AssignStrongRef(&holder->value, object);
  FunctionValue value(m.module(), MethodIndex(type, method), ClassIndex(type), object);
  std::unique_ptr<ScriptCallback> callback(NewCallback(value.get()));
  // The returned result is a temporary and ends with this statement, so it cannot keep the object
  // alive for the checks below.
  callback->Invoke(nullptr);
  // The script's reference is gone, and so is the object: the hold during the call must end with
  // the call, or the live count would stay one too high.
  EXPECT_EQ(holder->value.pointer, nullptr);
  EXPECT_EQ(callback->GetBoundObject(), nullptr);
  EXPECT_EQ(m.root()->liveInstances, live_before);
  EXPECT_TRUE(hook.reports.empty());
}

TEST_F(ScriptCallbackTest, CallbackOfAReleasedModuleCallsNothing) {
  // A second module with a single reference, so that the test can end it while the callback
  // remains.
  RefPtr<ScriptContext> other = ScriptContext::CreateChild(m.root());
  Funct* f = other->NewFunct(FUNC_SCRIPT, other->InternString("Gone"));
  f->result = m.root()->voidResult;
  // The function belongs to the other module, so it gets an assembler made for that module instead
  // of the fixture's.
  test::ScriptAssembler other_assembler(other.Get());
  other_assembler.Return();
  other_assembler.Finish(f);
  other->AddGlobalFunction(f);
  FunctionValue value(other.Get(), 1);
  std::unique_ptr<ScriptCallback> callback(NewCallback(value.get()));
  ASSERT_EQ(callback->function, f);
  // The function returns nothing, yet the result is true: it tells that the call ran, not what was
  // answered.
  EXPECT_TRUE(callback->Invoke(nullptr));

  // The callback follows its module without holding it. Once the module is gone the tracked owner
  // reads as null, and the call must stop there.
  other.Release();
  EXPECT_EQ(GetTrackedContext(callback->owner.Get()), nullptr);
  EXPECT_FALSE(callback->Invoke(nullptr));
}

}  // namespace
}  // namespace tsr
