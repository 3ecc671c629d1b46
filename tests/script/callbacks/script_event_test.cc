// The script class "Event" as its registrator declares it: ids of added callbacks, removal,
// emission that stops at the first handler, and the event's own life and link.

#include "script/callbacks/script_event.h"

#include <gtest/gtest.h>

#include <utility>

#include "callback_fixture.h"
#include "script/registration/script_registrator.h"
#include "script/values/value_rules.h"

namespace tsr {
namespace {

using test::Answer;
using test::CallbackFixture;
using test::FunctionValue;

// Counts destructions through a pointer, so the counter has to outlive the handler. It answers
// false to everything else, since the tests need nothing but its end.
class CountedHandler final : public NativeEventHandler {
 public:
  explicit CountedHandler(int* destroyed) : destroyed_(destroyed) {}
  ~CountedHandler() override { ++*destroyed_; }
  bool Invoke(Instance*, BaseItem*, EventCallback*) override { return false; }
  bool IsOwnedBy(Instance*) override { return false; }

 private:
  int* destroyed_;
};

// Exercises the natives the way a script would: the registrator declares the class, `Native`
// completes the functions it bound, and `Call` runs them through the script root with filled
// parameter cells.
class ScriptEventTest : public CallbackFixture {
 protected:
  ScriptEventTest() {
    ScriptRegistratorArgs args;
    args.context = m.module();
    args.flags = kScriptRegistratorBind;
    ScriptEventClassRegistrator.Declare(args);
    event_class = m.module()->FindClass("Event");
    // A constructor cannot use the fatal assertions, so it leaves the pointers null and the tests
    // check them before use.
    if (event_class == nullptr) return;
    // The argument cell is a plain pointer, because it carries the address of a function value.
    add = Native("AddCallback", m.root()->pointerType, m.root()->intType);
    remove = Native("Remove", m.root()->intType, m.root()->boolType);
    remove_by_owner = Native("RemoveByOwner", m.root()->managedRootClass, m.root()->boolType);
    emit = Native("Emit", m.root()->managedRootClass, m.root()->boolType);
    event = MakeInstanceRef(event_class->NewInstance(false));
  }

  // The bound native as a script declaration completes it: a native entry with the event and
  // one argument as parameters.
  Funct* Native(const char* name, VarType* argument, VarType* result) {
    // A negative index means that the class has no such function. The null returned for it is
    // caught by the assertions in the tests.
    const int32_t index = event_class->FindFunctionIndex(name);
    if (index < 0) return nullptr;
    Funct* f = event_class->functions[static_cast<uint32_t>(index)];
    // Added to the existing flags, so whatever the registrator set is kept.
    f->functFlags |= FUNC_NATIVE;
    // The order matters, since `Call` expects the event in variable 0 and the argument in variable
    // 1. Parameters are appended, so each native may be completed once.
    m.AddParam(f, event_class, 0, "self");
    m.AddParam(f, argument, 0, "value");
    m.SetResult(f, result);
    return f;
  }

  // Runs the native on the event with the argument cell filled by `fill`; returns the result.
  template <typename Fill>
  int32_t Call(Funct* f, Fill fill) {
    // Fills both cells, runs the function, then empties the object cells so that neither keeps
    // referring to an object between calls.
    Variable* self = f->variables[0];
    Variable* value = f->variables[1];
    StoreInstance(self, *self, event.Get());
    fill(value);
    // Neither an id nor a truth value is -1, so finding it afterwards means that the native wrote
    // no result.
    f->result->value.i = -1;
    m.root()->CallFunction(nullptr, f);
    StoreInstance(self, *self, nullptr);
    // Cells of class type need clearing; an integer or a plain pointer refers to no object and is
    // left as it is.
    if (value->GetTypeKind() == KIND_CLASS) StoreInstance(value, *value, nullptr);
    return f->result->value.i;
  }
  int32_t AddCallback(const FunctionValue& value) {
    // The cell stores the address of the value, not a copy, so the value must live until the call
    // returns.
    return Call(add,
                [&](Variable* v) { v->value.pointer = const_cast<FunctionRef*>(value.get()); });
  }
  int32_t Remove(int32_t id) {
    return Call(remove, [&](Variable* v) { v->value.i = id; });
  }
  int32_t WithObject(Funct* f, Instance* object) {
    // `StoreInstance` is given the variable too, so the same code serves when a test swaps in
    // another kind of reference cell.
    return Call(f, [&](Variable* v) { StoreInstance(v, *v, object); });
  }
  // The casts are unchecked, so this may be used only while `event` holds a real script event.
  CallbackSet& Set() { return *static_cast<ScriptEvent*>(static_cast<Instance*>(event.Get())); }

  Class* event_class = nullptr;
  Funct* add = nullptr;
  Funct* remove = nullptr;
  Funct* remove_by_owner = nullptr;
  Funct* emit = nullptr;
  RefPtr<ManagedInstance> event;
};

// The next id is one more than the last one in the set, and an empty set starts from 0 again.
TEST_F(ScriptEventTest, IdsCountUpAndStartAgainOnceEmpty) {
  ASSERT_NE(event_class, nullptr);
  ASSERT_TRUE(add && remove && remove_by_owner && emit);
  Counted f = ScriptFunction("F", Answer::kNothing);
  FunctionValue value(m.module(), GlobalIndex(f.funct));

  EXPECT_EQ(AddCallback(value), 0);
  EXPECT_EQ(AddCallback(value), 1);
  EXPECT_EQ(AddCallback(value), 2);
  EXPECT_EQ(Remove(1), 1);
  EXPECT_EQ(Remove(1), 0);  // missing: nothing changes
  EXPECT_EQ(Set().Count(), 2u);
  // The freed id 1 is not filled again: the last holder has id 2, so the new one gets 3.
  EXPECT_EQ(AddCallback(value), 3);
  // Removing the last three empties the set, which is why the next id is 0.
  for (int32_t id : {0, 2, 3}) EXPECT_EQ(Remove(id), 1);
  EXPECT_EQ(AddCallback(value), 0);
}

TEST_F(ScriptEventTest, EmitStopsAtTheFirstTrueAndNothingElseStopsIt) {
  ASSERT_TRUE(add && emit);
  Counted nothing = ScriptFunction("Nothing", Answer::kNothing);
  Counted no = ScriptFunction("No", Answer::kFalse);
  Counted yes = ScriptFunction("Yes", Answer::kTrue);
  Counted also_yes = ScriptFunction("AlsoYes", Answer::kTrue);
  FunctionValue nothing_value(m.module(), GlobalIndex(nothing.funct));
  FunctionValue no_value(m.module(), GlobalIndex(no.funct));
  FunctionValue yes_value(m.module(), GlobalIndex(yes.funct));
  FunctionValue also_yes_value(m.module(), GlobalIndex(also_yes.funct));

  AddCallback(nothing_value);
  AddCallback(no_value);
  // Neither a callback without an answer nor one that says false stops the emission, so both run
  // and the event reports false.
  EXPECT_EQ(WithObject(emit, nullptr), 0);
  AddCallback(yes_value);
  AddCallback(also_yes_value);
  EXPECT_EQ(WithObject(emit, nullptr), 1);
  // The first two run in both emissions, the third ends the second one, and the fourth is not
  // reached.
  EXPECT_EQ(nothing.Calls(), 2);
  EXPECT_EQ(no.Calls(), 2);
  EXPECT_EQ(yes.Calls(), 1);
  EXPECT_EQ(also_yes.Calls(), 0);
}

TEST_F(ScriptEventTest, DeadBoundObjectIsSkippedDespiteItsEarlierTrue) {
  ASSERT_TRUE(add && emit && remove_by_owner);
  ManagedClass* type = m.AddManagedClass("Listener");
  Counted handler = ScriptFunction("OnEvent", Answer::kTrue, type);
  RefPtr<ManagedInstance> listener = NewObject(type);
  RefPtr<ManagedInstance> other = NewObject(type);
  FunctionValue bound(m.module(), MethodIndex(type, handler.funct), ClassIndex(type),
                      listener.Get());
  AddCallback(bound);
  EXPECT_EQ(WithObject(emit, nullptr), 1);
  EXPECT_EQ(handler.Calls(), 1);

  // This was the listener's last reference; the callback added above does not count as one.
  listener.Release();
  // The handler's result variable still holds true from the first emission, so a skipped callback
  // must not be judged by it.
  EXPECT_EQ(WithObject(emit, nullptr), 0);
  EXPECT_EQ(handler.Calls(), 1);
  // Its callback stays until removed, and no longer names any owner.
  EXPECT_EQ(Set().Count(), 1u);
  // A live object of the same class is passed to show that a callback whose object died matches no
  // other owner.
  EXPECT_EQ(WithObject(remove_by_owner, other.Get()), 0);
  EXPECT_EQ(Set().Count(), 1u);
}

TEST_F(ScriptEventTest, RemoveByOwnerNativeFollowsAWeakArgument) {
  ASSERT_TRUE(add && remove_by_owner);
  ManagedClass* type = m.AddManagedClass("Listener");
  Counted handler = ScriptFunction("OnEvent", Answer::kNothing, type);
  Counted global = ScriptFunction("Global", Answer::kNothing);
  RefPtr<ManagedInstance> listener = NewObject(type);
  FunctionValue bound(m.module(), MethodIndex(type, handler.funct), ClassIndex(type),
                      listener.Get());
  FunctionValue unbound(m.module(), GlobalIndex(global.funct));
  // The three holders get the ids 0, 1 and 2, with the unbound one in the middle.
  AddCallback(bound);
  AddCallback(unbound);
  AddCallback(bound);
  // Declared as a Listener: a weak reference cell, which the native follows to its object.
  remove_by_owner->variables[1] =
      m.module()->NewVariable(type, 0, 1, true, m.module()->InternString("owner"));
  ASSERT_TRUE(remove_by_owner->variables[1]->IsTrackedRef());

  // Both holders of the listener go in one call, leaving id 1.
  EXPECT_EQ(WithObject(remove_by_owner, listener.Get()), 1);
  EXPECT_EQ(Set().Count(), 1u);
  EXPECT_EQ(Set()[0].first, 1u);
  EXPECT_EQ(WithObject(remove_by_owner, listener.Get()), 0);
}

// The first callback drops the script's only reference to the sender the second one receives.
TEST_F(ScriptEventTest, SenderOutlivesTheEmissionOfItsEvent) {
  ASSERT_TRUE(add && emit);
  ManagedClass* sender_type = m.AddManagedClass("Sender");
  // Too large for the small-block allocator: a freed sender goes back to the heap at once.
  sender_type->AddVariable(m.module()->NewVariable(m.root()->intType, VAR_MEMBER | VAR_STATIC_ARRAY,
                                                   1024, false, "padding"));
  // The strong cell holds the one counted reference to the sender from the script's side.
  Variable* holder = m.module()->NewVariable(sender_type, VAR_STRONG, 1, true, "holder");

  // Declares no parameters although the emission passes a sender, so a callback may leave the
  // sender out.
  Funct* drop = m.AddFunction("Drop", FUNC_SCRIPT);
  assembler.One(OP_RELEASE, assembler.Record(holder));
  assembler.Return();
  assembler.Finish(drop);
  Funct* receive = m.AddFunction("Receive", FUNC_SCRIPT);
  m.AddParam(receive, sender_type, 0, "sender");
  // Counts the runs of the second callback, showing that the emission reached it after the sender
  // was dropped.
  Variable* seen = m.module()->NewVariable(m.root()->intType, 0, 1, true, "seen");
  assembler.One(OP_INC, assembler.Record(seen));
  assembler.Return();
  assembler.Finish(receive);
  FunctionValue drop_value(m.module(), GlobalIndex(drop));
  FunctionValue receive_value(m.module(), GlobalIndex(receive));
  AddCallback(drop_value);
  AddCallback(receive_value);

  // Measured before the sender is created, so that its end can be proved below.
  const int32_t live_before = m.root()->liveInstances;
  AssignStrongRef(&holder->value, sender_type->NewInstance(false));
  // The pointer is read out of the cell before the call. The first callback then empties that
  // cell, so the emission itself has to hold the sender until its last callback is done.
  EXPECT_EQ(WithObject(emit, static_cast<Instance*>(holder->value.pointer)), 0);
  EXPECT_EQ(seen->value.i, 1);
  EXPECT_EQ(holder->value.pointer, nullptr);
  // The hold ends together with the emission; a forgotten reference would leave this count one
  // higher.
  EXPECT_EQ(m.root()->liveInstances, live_before);
}

TEST_F(ScriptEventTest, NativesOnAnObjectWithoutACallbackSetDoNothing) {
  ASSERT_TRUE(add && emit);
  Counted f = ScriptFunction("F", Answer::kTrue);
  FunctionValue value(m.module(), GlobalIndex(f.funct));
  // The self parameter declared as Event may still be handed a plain managed object.
  ManagedClass* plain = m.AddManagedClass("Plain", event_class->GetBaseClass());
  // Its class shares the base of Event but does not derive from Event, so the object has no set of
  // callbacks.
  RefPtr<ManagedInstance> not_an_event = NewObject(plain);
  // `Call` passes whatever `event` holds as the self argument, so the swap sends the plain object
  // there. It must be undone before `Set()`, whose casts would treat that object as a script
  // event.
  std::swap(event, not_an_event);
  EXPECT_EQ(AddCallback(value), -1);  // no result written
  // Unlike adding, emitting does write a result: 0 replaces the preset -1.
  EXPECT_EQ(WithObject(emit, nullptr), 0);
  std::swap(event, not_an_event);
  EXPECT_EQ(Set().Count(), 0u);
  EXPECT_EQ(f.Calls(), 0);
}

TEST_F(ScriptEventTest, EventIsAScriptEventThatReleasesItsHoldersWhenItGoes) {
  ASSERT_NE(event_class, nullptr);
  EXPECT_STREQ(event_class->GetInstanceTypeName(), "ScriptEvent");
  EXPECT_TRUE(event_class->IsManaged());
  EXPECT_EQ(event_class->GetBaseClass(), m.root()->managedRootClass);
  int destroyed = 0;
  // The holder takes over the new handler, and the set then owns it.
  Set().Add(EventCallback(new CountedHandler(&destroyed), kNoCallbackKind, kHoldNativeHandler));
  Set().Add(EventCallback(new CountedHandler(&destroyed), kNoCallbackKind, kHoldNativeHandler));
  // Released inside the test on purpose: the counter is a local, while the fixture's own cleanup
  // would come after its end.
  event.Release();
  EXPECT_EQ(destroyed, 2);
}

// Follows three states: without the bind flag linking succeeds unasked, with it a class that is
// still native is refused, and once that mark is gone the class is accepted.
TEST_F(ScriptEventTest, LinkRequiresTheScriptsToDeclareEvent) {
  ASSERT_NE(event_class, nullptr);
  ScriptRegistratorArgs args;
  args.context = m.module();
  args.flags = 0;
  EXPECT_TRUE(ScriptEventClassRegistrator.Link(args));
  args.flags = kScriptRegistratorBind;
  EXPECT_FALSE(ScriptEventClassRegistrator.Link(args));  // still only natively declared
  // Takes off the native mark, the one difference between the refused link above and the accepted
  // one below.
  event_class->typeFlags &= ~TYPE_NATIVE;
  EXPECT_TRUE(ScriptEventClassRegistrator.Link(args));
  // After a successful link, native code can get the module's class from here without looking it
  // up by name.
  EXPECT_EQ(GetLinkedEventClass(), event_class);
  EXPECT_EQ(ScriptEventClassRegistrator.GetPriority(), 1u);
}

}  // namespace
}  // namespace tsr
