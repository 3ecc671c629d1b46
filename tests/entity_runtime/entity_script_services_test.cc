// What entities take of the main script VM: their memory, the observer of the events they
// deliver, and the end of a debugger break.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "entity_runtime/components/entity_events.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/entity_runtime_hooks.h"
#include "entity_runtime/entity_test_support.h"
#include "script/context/entity_event_observer.h"
#include "script/context/script_context.h"
#include "script/interpreter/script_break_state.h"
#include "script/interpreter/script_thread.h"
#include "support/script/script_test_tools.h"
#include "system/core/engine.h"

namespace tsr {
namespace {

// Makes `vm` the main VM for the scope; the VM is released with it.
class MainVmScope {
 public:
  // MainScriptVM holds the reference and CurrentScriptVM only a plain pointer to the same VM, so
  // both are set here and cleared together at the end of the scope.
  explicit MainVmScope(RefPtr<ScriptContext> vm) {
    MainScriptVM = vm;
    CurrentScriptVM = vm.Get();
  }
  ~MainVmScope() {
    MainScriptVM.Release();
    CurrentScriptVM = nullptr;
  }
  // A copy would clear both globals when it died, while the first scope still needed them.
  MainVmScope(const MainVmScope&) = delete;
  MainVmScope& operator=(const MainVmScope&) = delete;
};

// A subclass that is larger than the entity: its size is what is asked for.
class BigEntity : public Entity {
 public:
  // An allocation sized for a plain Entity could not hold these 2000 bytes.
  char payload[2000] = {};
};

TEST(EntityMemoryTest, EntitiesLiveInTheMainVmsMemoryWhileThereIsOne) {
  Entity* before_vm = new Entity();
  MainVmScope scope(ScriptContext::InitRoot(new test::CountingVm));
  auto& vm = *static_cast<test::CountingVm*>(MainScriptVM.Get());
  // Counted from here, so whatever starting the VM allocated does not matter.
  const int allocations = vm.allocations;
  const int frees = vm.frees;

  Entity* plain = new Entity();
  Entity* big = new BigEntity();
  // One allocation for each entity: building it takes nothing more from the VM.
  EXPECT_EQ(vm.allocations, allocations + 2);
  // Writes the whole payload, so the block must really have the subclass's size.
  std::fill(std::begin(static_cast<BigEntity*>(big)->payload),
            std::end(static_cast<BigEntity*>(big)->payload), 'x');
  // Neither entity has a world, so Delete frees at once and the count can be checked right after.
  plain->Delete();
  big->Delete();
  EXPECT_EQ(vm.frees, frees + 2);

  // Made on the engine heap before the VM: it goes back there.
  before_vm->Delete();
  // Where the memory came from decides where it is freed, not whether a VM exists at that moment.
  EXPECT_EQ(vm.frees, frees + 2);
}

// Records what the VM's observer is given.
class RecordingObserver : public EntityEventObserver {
 public:
  void OnEntityEvent(Event& event) override {
    // The cast gives null for an event of another type; the assertion then returns before the
    // pointer is used.
    auto* item = ItemCast<EntityEvent>(&event);
    ASSERT_NE(item, nullptr);
    values.push_back(item->GetValue());
    entities.push_back(item->GetEntity());
  }
  std::vector<uint32_t> values;
  std::vector<Entity*> entities;
};

TEST(EntityEventObserverTest, SeesEveryDeliveredEventAndNoneThatWasRefused) {
  MainVmScope scope(ScriptContext::CreateRoot());
  RecordingObserver observer;
  // The VM is given the address of a local, which has to outlive every event sent until another
  // observer is set.
  MainScriptVM->entityEventObserver = &observer;
  test::RecordingWorld world;
  Entity* entity = new Entity();
  entity->SetEventMask(EntityEvents::FRAME | EntityEvents::TOUCH | EntityEvents::USER4);
  Entity* deleted = new Entity();
  // With a world, Delete only queues the entity, so the pointer can still be named in the touch
  // event below.
  deleted->SetWorld(&world);
  deleted->Delete();  // queued: in memory, but deleted

  entity->SendEvent(FrameEvent{0.5});
  entity->SendEvent(SimulateEvent{1.0});      // no mask asks for it
  entity->SendEvent(TouchEvent{deleted, 1});  // names a deleted entity: dropped
  entity->SendEvent(TouchEvent{nullptr, 2});
  entity->SendEvent(EntityEvents::USER4);  // the generic delivery
  // Five events are sent and three recorded: the one outside the mask and the one naming the
  // deleted entity never reach the observer. A touch that names no entity at all is delivered.
  EXPECT_EQ(observer.values,
            (std::vector<uint32_t>{EntityEvents::FRAME, EntityEvents::TOUCH, EntityEvents::USER4}));
  EXPECT_EQ(observer.entities, std::vector<Entity*>(3, entity));

  // A dying entity delivers nothing.
  entity->SetWorld(&world);
  // Queued through the world, so it is still in memory for the next send although its mask
  // includes USER4.
  entity->Delete();
  entity->SendEvent(EntityEvents::USER4);
  EXPECT_EQ(observer.values.size(), 3u);
  world.DestroyQueued();

  // The default observer takes events and does nothing.
  MainScriptVM->entityEventObserver = GetDefaultEntityEventObserver();
  Entity* other = new Entity();
  other->SetEventMask(EntityEvents::USER4);
  other->SendEvent(EntityEvents::USER4);
  other->Delete();
  EXPECT_EQ(observer.values.size(), 3u);
}

class AfterBreakHandler : public EventHandler {
 public:
  int32_t OnEvent(Event& event) override {
    if (event.IsA(AfterGameBreakEvent::kClassHash)) ++after_breaks;
    return 0;
  }
  int after_breaks = 0;
};

TEST(AfterGameBreakTest, OnlyAGameBreakOfTheRunningThreadIsAnnounced) {
  struct Case {
    const char* name;
    bool active;
    bool pending;
    bool other_thread;
    uint32_t frames;
    bool engine;
    int announced;
    bool pending_after;
  };
  // Each row after the first changes one input of the first. A break that does not qualify stays
  // pending, as with one frame left, while a qualifying one is used up even if no engine is there
  // to announce it.
  const Case cases[] = {
      {"game break", true, true, false, 0, true, 1, false},
      {"another thread broke", true, true, true, 0, true, 0, true},
      {"frames left", true, true, false, 1, true, 0, true},
      {"no break active", false, true, false, 0, true, 0, true},
      {"no break pending", true, false, false, 0, true, 0, false},
      {"no engine", true, true, false, 0, false, 0, false},
  };
  MainVmScope scope(ScriptContext::CreateRoot());
  auto running = std::make_unique<ScriptThread>();
  auto other = std::make_unique<ScriptThread>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    AfterBreakHandler handler;
    engine.AddEventHandler(&handler);
    Engine* previous = Engine::Install(c.engine ? &engine : nullptr);
    ScriptBreakState state;
    state.frame_timers[0] = 1.5;
    state.frame_timers[2] = 3.0;
    state.break_active = c.active;
    state.break_thread = c.other_thread ? other.get() : running.get();
    // Set on the thread that broke, which in the second row is not the running one.
    state.break_thread->frameCount = c.frames;
    MainScriptVM->breakState = &state;
    MainScriptVM->currentThread = running.get();
    // A global that some rows leave set, so each row writes it anew.
    ScriptBreakPending = c.pending;

    DispatchAfterGameBreakEvent();
    EXPECT_EQ(handler.after_breaks, c.announced);
    EXPECT_EQ(ScriptBreakPending.load(), c.pending_after);
    // The timers start at 1.5 and 3.0 and are cleared in every row, announced or not.
    EXPECT_EQ(state.frame_timers[0], 0.0);
    EXPECT_EQ(state.frame_timers[2], 0.0);

    // The engine and the break state are locals of this pass, so the globals must let go of them
    // before the next.
    Engine::Install(previous);
    MainScriptVM->breakState = nullptr;
  }
  MainScriptVM->currentThread = nullptr;
  ScriptBreakPending = false;
}

TEST(AfterGameBreakTest, StartUpInstallsTheHookAndWithoutADebuggerNothingHappens) {
  // Linking the entity runtime installs nothing; the program's start-up does.
  ASSERT_EQ(GetAfterBreakHook(), nullptr);
  InstallEntityRuntimeHooks();
  MainVmScope scope(ScriptContext::CreateRoot());
  auto running = std::make_unique<ScriptThread>();
  MainScriptVM->currentThread = running.get();
  // A break is pending, a thread is current and an engine is installed below, so none of these
  // explains why nothing is announced.
  ScriptBreakPending = true;
  Engine engine;
  AfterBreakHandler handler;
  engine.AddEventHandler(&handler);
  Engine* previous = Engine::Install(&engine);
  // The entity runtime answers the interpreter's returns.
  ASSERT_EQ(GetAfterBreakHook(), &DispatchAfterGameBreakEvent);
  RunAfterBreakHook();
  EXPECT_EQ(handler.after_breaks, 0);
  // Without a break state the pending flag is left alone, unlike in the case with no engine.
  EXPECT_TRUE(ScriptBreakPending.load());
  Engine::Install(previous);
  MainScriptVM->currentThread = nullptr;
  ScriptBreakPending = false;
  // The hook outlives the test, and the first assertion needs it to be null if the test runs again
  // in the same process.
  SetAfterBreakHook(nullptr);
}

TEST(AfterGameBreakTest, TheEventIsAnEngineEventOfItsOwnType) {
  AfterGameBreakEvent event;
  EXPECT_STREQ(event.GetClassName().c_str(), "AfterGameBreakEvent");
  EXPECT_EQ(AfterGameBreakEvent::kClassHash, ClassHash("AfterGameBreakEvent"));
  EXPECT_TRUE(event.IsA(ClassHash("AfterGameBreakEvent")));
  EXPECT_TRUE(event.IsA(ClassHash("Event")));
  // The type's ancestry includes Event but neither BaseItem nor EntityEvent, so a cast to an
  // entity event must not accept it.
  EXPECT_FALSE(event.IsA(ClassHash("BaseItem")));
  EXPECT_FALSE(event.IsA(ClassHash("EntityEvent")));
}

}  // namespace
}  // namespace tsr
