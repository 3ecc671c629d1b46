// Callback sets and tables: removal by owner, emission over a set that its own callbacks change,
// and events keyed by id or by an event object's type.

#include "script/callbacks/callback_set.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "callback_fixture.h"
#include "reflection/classes/base_class.h"
#include "reflection/containers/property_set.h"
#include "script/callbacks/callback_table.h"
#include "script/callbacks/event_callback.h"
#include "script/natives/script_args.h"
#include "system/core/base_item.h"

namespace tsr {
namespace {

using test::Answer;
using test::CallbackFixture;
using test::FunctionValue;

// A native handler that counts its calls and claims one owner. It holds a plain pointer and
// compares addresses without following it, so it still recognises its owner's address after that
// object has died.
class OwnedHandler final : public NativeEventHandler {
 public:
  OwnedHandler(Instance* owner, int* calls) : owner_(owner), calls_(calls) {}
  bool Invoke(Instance* /*instance*/, BaseItem* /*arguments*/, EventCallback* /*holder*/) override {
    // Answering false lets an emission go on to the next callback.
    ++*calls_;
    return false;
  }
  bool IsOwnedBy(Instance* instance) override { return instance == owner_; }

 private:
  Instance* owner_;
  int* calls_;
};

// What the native callback functions of a test do when called.
std::function<void()>* g_on_call = nullptr;

// A plain function pointer cannot carry captured variables, so each test supplies its action
// through the global. No result is written, and with no action set the call does nothing.
void RunOnCall(ScriptArgs* /*args*/, Funct* /*funct*/) {
  if (g_on_call != nullptr) (*g_on_call)();
}

class CallbackSetTest : public CallbackFixture {
 protected:
  // `g_on_call` points at a local of the test body, which is gone by now. Clearing it keeps a
  // later test from following a dead pointer.
  ~CallbackSetTest() override { g_on_call = nullptr; }

  // `NewCallback` hands over a newly allocated callback, and the returned holder takes charge of
  // it. Script callbacks belong to no configured kind, hence `kNoCallbackKind`.
  EventCallback ScriptHolder(const FunctionRef* value) {
    return EventCallback(NewCallback(value), kNoCallbackKind, kHoldScriptCallback);
  }
  uint32_t AddGlobal(CallbackSet& set, const Counted& counted) {
    // The function value dies when this method returns, so the callback must already have taken
    // from it what it needs.
    FunctionValue value(m.module(), GlobalIndex(counted.funct));
    return set.Add(ScriptHolder(value.get()));
  }
  // A global native function running `g_on_call`.
  Funct* NativeFunction(const char* name) {
    return m.AddFunction(name, FUNC_NATIVE | FUNC_STATIC, reinterpret_cast<void*>(&RunOnCall));
  }
  static std::vector<uint32_t> Ids(const CallbackSet& set) {
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < set.Count(); ++i) ids.push_back(set[i].first);
    return ids;
  }
};

// Seven holders get the ids 0 to 6. Object `mine` is named by 0, 3 and 6, so removing by it has to
// leave 1, 2, 4 and 5 in their old order.
TEST_F(CallbackSetTest, RemoveByOwnerTakesExactlyTheOwnersCallbacks) {
  ManagedClass* type = m.AddManagedClass("Owner");
  Counted method = ScriptFunction("OnEvent", Answer::kNothing, type);
  Counted global = ScriptFunction("Global", Answer::kNothing);
  RefPtr<ManagedInstance> mine = NewObject(type);
  RefPtr<ManagedInstance> theirs = NewObject(type);
  const uint16_t method_index = MethodIndex(type, method.funct);
  int handler_calls = 0;

  CallbackSet set;
  FunctionValue bound_mine(m.module(), method_index, ClassIndex(type), mine.Get());
  FunctionValue bound_theirs(m.module(), method_index, ClassIndex(type), theirs.Get());
  set.Add(ScriptHolder(bound_mine.get()));                                              // 0
  set.Add(ScriptHolder(bound_theirs.get()));                                            // 1
  AddGlobal(set, global);                                                               // 2
  set.Add(EventCallback(new OwnedHandler(mine.Get(), &handler_calls), kNoCallbackKind,  // 3
                        kHoldNativeHandler));
  set.Add(EventCallback(new OwnedHandler(theirs.Get(), &handler_calls), kNoCallbackKind,  // 4
                        kHoldNativeHandler));
  set.Add(EventCallback(nullptr, 0, kHoldArgumentBlock));  // 5
  set.Add(ScriptHolder(bound_mine.get()));                 // 6

  // A null owner matches nothing, although the global function and the argument block have no
  // object either.
  EXPECT_FALSE(set.RemoveByOwner(nullptr));
  EXPECT_TRUE(set.RemoveByOwner(mine.Get()));
  EXPECT_EQ(Ids(set), (std::vector<uint32_t>{1, 2, 4, 5}));
  EXPECT_FALSE(set.RemoveByOwner(mine.Get()));

  // A dead object's callbacks no longer name it, and stay until removed otherwise.
  Instance* gone = theirs.Get();
  theirs.Release();
  // Holder 1 was bound to this object but lost it when it died, so it stays. Handler 4 compares
  // the bare address and is removed.
  EXPECT_TRUE(set.RemoveByOwner(gone));  // the native handler still says so
  EXPECT_EQ(Ids(set), (std::vector<uint32_t>{1, 2, 5}));
  // Three holders remain: 1 has a dead object and is skipped, 2 runs the global function, and 5 is
  // an empty block. None of them answers true.
  EXPECT_FALSE(set.Emit(nullptr, nullptr));
  EXPECT_EQ(method.Calls(), 0);
  EXPECT_EQ(global.Calls(), 1);
}

TEST_F(CallbackSetTest, AddingToAnEmptySetTakesTheHoldersIdAndATakenIdIsRefused) {
  Counted global = ScriptFunction("Global", Answer::kNothing);
  CallbackSet set;
  FunctionValue value(m.module(), GlobalIndex(global.funct));
  // An empty set accepts the id the caller asks for.
  EXPECT_EQ(set.Add(ScriptHolder(value.get()), 7), 7u);
  // The set now holds id 7, so the requested 0 is not used and the holder gets the last id plus
  // one, 8.
  EXPECT_EQ(set.Add(ScriptHolder(value.get()), 0), 8u);
  EventCallback moved = ScriptHolder(value.get());
  set.Add(std::move(moved));
  // The moved-from holder must be fully emptied, or two holders would own the same callback.
  EXPECT_EQ(moved.data, nullptr);
  EXPECT_EQ(moved.holdKind, 0);
  EXPECT_EQ(moved.kindIndex, kNoCallbackKind);
  EXPECT_EQ(Ids(set), (std::vector<uint32_t>{7, 8, 9}));
}

// The emission covers the holders present when it begins. Growth in between may also move the
// set's storage, so the running holder's old address cannot be relied on after the call.
TEST_F(CallbackSetTest, CallbackAddedDuringEmitWaitsForTheNextEmission) {
  Counted late = ScriptFunction("Late", Answer::kNothing);
  Funct* adder = NativeFunction("Adder");
  CallbackSet set;
  FunctionValue adder_value(m.module(), GlobalIndex(adder));
  FunctionValue late_value(m.module(), GlobalIndex(late.funct));
  std::function<void()> on_call = [&] {
    // Enough items to grow the set's storage under the running holder.
    for (int i = 0; i < 20; ++i) set.Add(ScriptHolder(late_value.get()));
  };
  g_on_call = &on_call;
  set.Add(ScriptHolder(adder_value.get()));

  EXPECT_FALSE(set.Emit(nullptr, nullptr));
  // The adder itself and its 20 additions.
  EXPECT_EQ(set.Count(), 21u);
  EXPECT_EQ(late.Calls(), 0);
  // `g_on_call` still points at this object, so replacing its content turns the adder into one
  // that does nothing. Otherwise the second emission would add another 20.
  on_call = [] {};
  EXPECT_FALSE(set.Emit(nullptr, nullptr));
  // Each of the 20 holders added earlier runs once in the second emission.
  EXPECT_EQ(late.Calls(), 20);
}

TEST_F(CallbackSetTest, CallbacksRemovedDuringEmitAreNotTouched) {
  Counted before = ScriptFunction("Before", Answer::kNothing);
  // It answers true, so a wrong call would show twice: in its own count and in an emission that
  // ends before `after`.
  Counted removed = ScriptFunction("Removed", Answer::kTrue);
  Counted after = ScriptFunction("After", Answer::kNothing);
  Funct* remover = NativeFunction("Remover");
  CallbackSet set;
  FunctionValue remover_value(m.module(), GlobalIndex(remover));
  AddGlobal(set, before);                                            // 0
  const uint32_t self = set.Add(ScriptHolder(remover_value.get()));  // 1
  const uint32_t victim = AddGlobal(set, removed);                   // 2
  AddGlobal(set, after);                                             // 3
  // The running callback removes itself and the next one, whose true would end the emission.
  std::function<void()> on_call = [&] {
    // The holder being removed is the one whose function is still running, so the emission must
    // not read it again after the call returns.
    EXPECT_TRUE(set.Remove(self));
    EXPECT_TRUE(set.Remove(victim));
  };
  g_on_call = &on_call;

  EXPECT_FALSE(set.Emit(nullptr, nullptr));
  EXPECT_EQ(before.Calls(), 1);
  EXPECT_EQ(removed.Calls(), 0);
  EXPECT_EQ(after.Calls(), 1);
  EXPECT_EQ(Ids(set), (std::vector<uint32_t>{0, 3}));
}

// The first resetter empties the set and adds three new holders, which get the ids 0, 1 and 2
// again. An emission that merely looked for the next id, 1, would find a new holder and call it,
// so comparing ids is not enough to tell old holders from new.
TEST_F(CallbackSetTest, EmptyingAndRefillingDuringEmitEndsTheEmission) {
  Counted fresh = ScriptFunction("Fresh", Answer::kNothing);
  Funct* resetter = NativeFunction("Resetter");
  CallbackSet set;
  FunctionValue resetter_value(m.module(), GlobalIndex(resetter));
  FunctionValue fresh_value(m.module(), GlobalIndex(fresh.funct));
  set.Add(ScriptHolder(resetter_value.get()));  // 0
  set.Add(ScriptHolder(resetter_value.get()));  // 1
  set.Add(ScriptHolder(resetter_value.get()));  // 2
  std::function<void()> on_call = [&] {
    for (uint32_t id = 0; id < 3; ++id) set.Remove(id);
    // Numbering starts again: these reuse ids the emission has not reached yet.
    for (int i = 0; i < 3; ++i) set.Add(ScriptHolder(fresh_value.get()));
  };
  g_on_call = &on_call;

  // The emission ends after the first resetter, as the holders it started with are gone.
  EXPECT_FALSE(set.Emit(nullptr, nullptr));
  EXPECT_EQ(fresh.Calls(), 0);
  EXPECT_EQ(Ids(set), (std::vector<uint32_t>{0, 1, 2}));
}

// Adds no data. The two event types differ in their type key, and that key is what the table files
// callbacks under.
class ClickEvent final : public Event {
  TSR_TYPED_ITEM(ClickEvent, Event);
};
class HoverEvent final : public Event {
  TSR_TYPED_ITEM(HoverEvent, Event);
};

// `EmitFor` takes the event id from the type key of the object it is given, so callbacks must be
// added under that same key.
TEST_F(CallbackSetTest, TableEmitsByEventIdAndByEventType) {
  Counted on_click = ScriptFunction("OnClick", Answer::kTrue);
  FunctionValue value(m.module(), GlobalIndex(on_click.funct));
  CallbackTable table;
  ClickEvent click;
  HoverEvent hover;
  // Ids are counted within one event's set, starting at 0.
  EXPECT_EQ(table.AddCallback(click.GetTypeKey(), value.get()), 0u);
  EXPECT_EQ(table.AddCallback(click.GetTypeKey(), value.get()), 1u);

  EXPECT_TRUE(table.EmitFor(nullptr, &click));
  EXPECT_EQ(on_click.Calls(), 1);  // the first true ends it
  // No callback was added for this type, so there is no set to emit; the same holds for id 42
  // below.
  EXPECT_FALSE(table.EmitFor(nullptr, &hover));
  EXPECT_FALSE(table.Emit(42, nullptr, nullptr));
  EXPECT_FALSE(table.RemoveCallback(42, 0));
  EXPECT_TRUE(table.RemoveCallback(click.GetTypeKey(), 0));
  // Id 0 has just been removed, so a second removal reports false even though the event still has
  // callback 1.
  EXPECT_FALSE(table.RemoveCallback(click.GetTypeKey(), 0));
  EXPECT_FALSE(table.RemoveByOwner(42, nullptr));
}

// An object that cannot be built into a callback, or a null one, still gets an empty argument
// block in the set. Ids therefore keep matching positions in the object list: 0 and 1 here.
TEST_F(CallbackSetTest, TableFromObjectsThatAreNoSourcesStillUsesIds) {
  Counted global = ScriptFunction("Global", Answer::kTrue);
  FunctionValue value(m.module(), GlobalIndex(global.funct));
  BaseClass plain_class("Plain", nullptr);
  RefPtr<PropertySet> not_a_source(new PropertySet(&plain_class));
  BaseContainer* objects[] = {not_a_source.Get(), nullptr};
  CallbackTable table;

  table.AddCallbacksFromSource(5, objects, 2);
  ASSERT_NE(table.Find(5), nullptr);
  EXPECT_EQ(table.Find(5)->Count(), 2u);
  EXPECT_EQ((*table.Find(5))[0].second.holdKind, kHoldArgumentBlock);
  // Checked before the global function is added, because that one answers true.
  EXPECT_FALSE(table.Emit(5, nullptr, nullptr));
  // The two empty holders used up the ids 0 and 1.
  EXPECT_EQ(table.AddCallback(5, value.get()), 2u);
  // The one reference is the local one, so the table keeps none to the object.
  EXPECT_EQ(not_a_source->RefCount(), 1);
}

// Moving the table's sets invalidates a pointer to the one being emitted, so the emission must be
// able to go on without relying on its old address.
TEST_F(CallbackSetTest, TableEmissionSurvivesItsSetsMoving) {
  Counted after = ScriptFunction("After", Answer::kNothing);
  Funct* grower = NativeFunction("Grower");
  FunctionValue grower_value(m.module(), GlobalIndex(grower));
  FunctionValue after_value(m.module(), GlobalIndex(after.funct));
  CallbackTable table;
  table.AddCallback(1, grower_value.get());
  // Added second, so it runs only if the emission still finds its place after the grower has
  // enlarged the table.
  table.AddCallback(1, after_value.get());
  // New events grow the table, which moves every set, the emitting one too.
  std::function<void()> on_call = [&] {
    for (uint64_t event = 100; event < 200; ++event) table.AddCallback(event, after_value.get());
  };
  g_on_call = &on_call;

  EXPECT_FALSE(table.Emit(1, nullptr, nullptr));
  // One call, from event 1. The 100 new events also hold this function, but they are not emitted.
  EXPECT_EQ(after.Calls(), 1);
  // 150 lies inside the added range of 100 to 199, which shows that the additions made during the
  // emission lasted.
  ASSERT_NE(table.Find(150), nullptr);
}

}  // namespace
}  // namespace tsr
