#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entity_runtime/components/entity_hierarchy_component.h"
#include "entity_runtime/components/entity_visual.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/entity_test_support.h"

namespace tsr {
namespace {

using test::NestedComponent;
using test::RecordingComponent;
using test::RecordingWorld;
using Log = std::vector<std::string>;

constexpr uint32_t kNone = 0;

// An entity of components a (FRAME | ANIMEVENT | TOUCH), b (INIT), and a
// nested container n (no mask of its own) holding c (FRAME | CONTACT).
struct EventFixture {
  EventFixture() {
    entity = new Entity();
    entity->AddComponent(new RecordingComponent(
        "a", EntityEvents::FRAME | EntityEvents::ANIMEVENT | EntityEvents::TOUCH, &log));
    entity->AddComponent(new RecordingComponent("b", EntityEvents::INIT, &log));
    auto* nested = new NestedComponent("n", kNone, &log);
    nested->AddComponent(
        new RecordingComponent("c", EntityEvents::FRAME | EntityEvents::CONTACT, &log));
    entity->AddComponent(nested);
    entity->OnEventMaskChanged(entity->GetOwnEventMask());
  }
  ~EventFixture() {
    if (entity != nullptr) entity->Delete();
  }
  Log log;
  Entity* entity;
};

TEST(EntityEventsTest, EventsReachTheComponentsWhoseMasksHaveThem) {
  struct Case {
    const char* name;
    std::function<int(Entity*)> send;
    Log expected;
  };
  Entity* other = new Entity();
  const Case cases[] = {
      // The component mask counts although the own mask is empty; the nested
      // container's mask lacks FRAME but its component mask has it.
      {"frame",
       [](Entity* e) { return e->SendEvent(FrameEvent{0.5}); },
       {"a.Frame(0.500000)", "c.Frame(0.500000)"}},
      {"init", [](Entity* e) { return e->SendEvent(InitEvent{}); }, {"b.Init"}},
      {"animevent swaps",
       [](Entity* e) {
         return e->SendEvent(AnimEvent{1, 2});
       },
       {"a.AnimEvent(2,1)"}},
      {"contact in the nested container",
       [](Entity* e) {
         return e->SendEvent(ContactEvent{nullptr, 7});
       },
       {"c.Contact(7)"}},
      {"touch",
       [other](Entity* e) {
         return e->SendEvent(TouchEvent{other, 3});
       },
       {"a.Touch(3)"}},
      // USER4 goes to every array component's OnEvent, without mask test and
      // without descent; the masks must still let the entity take it.
      {"masked out", [](Entity* e) { return e->SendEvent(EntityEvents::USER4); }, {}},
      {"user4",
       [](Entity* e) {
         e->SetEventMask(EntityEvents::USER4);
         return e->SendEvent(EntityEvents::USER4);
       },
       {"a.Event(32768)", "b.Event(32768)", "n.Event(32768)"}},
      {"simulate refused by the masks",
       [](Entity* e) { return e->SendEvent(SimulateEvent{1.0}); },
       {}},
  };
  for (const Case& c : cases) {
    EventFixture f;
    EXPECT_EQ(c.send(f.entity), 0) << c.name;
    EXPECT_EQ(f.log, c.expected) << c.name;
  }
  other->Delete();
}

TEST(EntityEventsTest, TouchNamingADeletedEntityIsDropped) {
  EventFixture f;
  RecordingWorld world;
  Entity* other = new Entity();
  other->SetWorld(&world);
  other->Delete();  // queued: still in memory, but deleted
  f.entity->SendEvent(TouchEvent{other, 1});
  EXPECT_TRUE(f.log.empty());
  f.entity->SendEvent(TouchEvent{nullptr, 2});
  EXPECT_EQ(f.log, Log{"a.Touch(2)"});
  world.DestroyQueued();
}

TEST(EntityEventsTest, ComponentMaskCountsNestedContainersAndOwnMaskJoinsIt) {
  EventFixture f;
  EXPECT_EQ(f.entity->GetComponentMask(), EntityEvents::FRAME | EntityEvents::ANIMEVENT |
                                              EntityEvents::TOUCH | EntityEvents::INIT |
                                              EntityEvents::CONTACT);
  EXPECT_EQ(f.entity->SetEventMask(EntityEvents::USER3), EntityEvents::USER3);
  // Clearing bits that are not set changes nothing and answers 0.
  EXPECT_EQ(f.entity->ClearEventMask(EntityEvents::USER5), 0u);
  EXPECT_EQ(f.entity->ClearEventMask(EntityEvents::USER3 | EntityEvents::USER5),
            EntityEvents::USER3);
}

TEST(EntityEventsTest, PerFrameBitsRegisterTheRootOnlyWhenTheyAppearOrGo) {
  RecordingWorld world;
  Entity* root = new Entity();
  Entity* child = new Entity();
  root->SetID(1);
  child->SetID(2);
  root->SetWorld(&world);
  child->SetWorld(&world);
  ASSERT_TRUE(root->AddChild(child, -1, true, nullptr, false));
  world.calls.clear();

  child->SetEventMask(EntityEvents::FRAME);
  child->SetEventMask(EntityEvents::POSTFRAME);  // already has a per-frame bit
  EXPECT_EQ(child->ClearEventMask(EntityEvents::USER3), 0u);
  child->ClearEventMask(EntityEvents::FRAME | EntityEvents::POSTFRAME);
  EXPECT_EQ(world.calls, (std::vector<std::string>{"Register #2", "UpdateMask #1", "UpdateMask #1",
                                                   "Unregister #2", "UpdateMask #1"}));
  EXPECT_EQ(root->ComputeEventMask(), 0u);
  child->Delete();
  root->Delete();
  world.DestroyQueued();
}

TEST(EntityEventsTest, FindComponentTestsTheFixedSlotsFirst) {
  EventFixture f;
  Entity* parent = new Entity();
  RefPtr<test::PivotVObject> visual(new test::PivotVObject());
  f.entity->SetVObject(visual.Get(), nullptr, 0);
  ASSERT_TRUE(parent->AddChild(f.entity, -1, true, nullptr, false));

  BaseItem* first = f.entity->FindComponent(EntityComponent::kClassHash);
  EXPECT_EQ(first, static_cast<BaseItem*>(f.entity->GetVisualComponent()));
  EXPECT_EQ(f.entity->FindComponent(EntityHierarchyComponent::kClassHash),
            f.entity->GetHierarchy());
  EXPECT_EQ(f.entity->FindComponent(ClassHash("RecordingComponent")), nullptr);

  // Visual, hierarchy, then the three array components.
  std::vector<BaseItem*> seen;
  for (EntityComponentIterator it = f.entity->FindComponents(EntityComponent::kClassHash);
       !it.IsDone(); it.Next()) {
    seen.push_back(it.Get());
  }
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[1], f.entity->GetHierarchy());
  EXPECT_EQ(seen[2], f.entity->GetComponent(0));
  EXPECT_EQ(seen[4], f.entity->GetComponent(2));

  // Removing a component keeps the order; an absent one changes nothing.
  EntityComponent* b = f.entity->GetComponent(1);
  f.entity->RemoveComponent(b);
  f.entity->RemoveComponent(b);
  EXPECT_EQ(f.entity->GetComponentCount(), 2u);
  b->Destroy();
  parent->Delete();
}

// A component whose mask the test changes, and one that adds a component to
// its entity from inside its first FRAME handler.
class SwitchingComponent : public RecordingComponent {
 public:
  using RecordingComponent::RecordingComponent;
  uint32_t GetEventMask() const override { return mask; }
  uint32_t mask = 0;
};

class AddingComponent : public RecordingComponent {
 public:
  explicit AddingComponent(std::vector<std::string>* log)
      : RecordingComponent("adder", EntityEvents::FRAME, log), log_(log) {}
  void OnFrame(Entity* e, float t) override {
    Log("Frame");
    if (added_) return;
    added_ = true;
    // Also an INIT receiver: the events before FRAME gain a receiver too.
    e->AddComponent(new RecordingComponent("late", EntityEvents::INIT | EntityEvents::FRAME, log_));
  }

 private:
  std::vector<std::string>* log_;
  bool added_ = false;
};

TEST(EntityEventsTest, ReceiversFollowMaskAndComponentChanges) {
  Log log;
  Entity* entity = new Entity();
  entity->AddComponent(new RecordingComponent("a", EntityEvents::FRAME, &log));
  auto* s = new SwitchingComponent("s", kNone, &log);
  entity->AddComponent(s);
  entity->OnEventMaskChanged(entity->GetOwnEventMask());
  entity->SendEvent(FrameEvent{1.0});
  EXPECT_EQ(log, Log{"a.Frame(1.000000)"});

  // A new mask counts once the masks are recomputed.
  log.clear();
  s->mask = EntityEvents::FRAME | EntityEvents::INIT;
  entity->OnEventMaskChanged(entity->GetOwnEventMask());
  entity->SendEvent(FrameEvent{1.0});
  entity->SendEvent(InitEvent{});
  EXPECT_EQ(log, (Log{"a.Frame(1.000000)", "s.Frame(1.000000)", "s.Init"}));

  // A removed component gets nothing; one added later comes last.
  log.clear();
  EntityComponent* a = entity->GetComponent(0);
  entity->RemoveComponent(a);
  a->Destroy();
  entity->AddComponent(new RecordingComponent("b", EntityEvents::FRAME, &log));
  entity->SendEvent(FrameEvent{1.0});
  EXPECT_EQ(log, (Log{"s.Frame(1.000000)", "b.Frame(1.000000)"}));
  entity->Delete();
}

TEST(EntityEventsTest, AComponentAddedDuringABroadcastGetsTheSameEventOnce) {
  Log log;
  Entity* entity = new Entity();
  entity->AddComponent(new RecordingComponent("a", EntityEvents::FRAME, &log));
  entity->AddComponent(new AddingComponent(&log));
  entity->AddComponent(new RecordingComponent("z", EntityEvents::FRAME, &log));
  entity->OnEventMaskChanged(entity->GetOwnEventMask());
  entity->SendEvent(FrameEvent{1.0});
  EXPECT_EQ(log,
            (Log{"a.Frame(1.000000)", "adder.Frame", "z.Frame(1.000000)", "late.Frame(1.000000)"}));
  // Its INIT counts once the masks are recomputed.
  log.clear();
  entity->OnEventMaskChanged(entity->GetOwnEventMask());
  entity->SendEvent(InitEvent{});
  EXPECT_EQ(log, Log{"late.Init"});
  entity->Delete();
}

// Deletes its entity from inside a handler, then checks the broadcast stops.
class DeletingComponent : public RecordingComponent {
 public:
  using RecordingComponent::RecordingComponent;
  void OnFrame(Entity* e, float t) override {
    Log("Frame");
    e->Delete();
  }
  void OnEvent(EntityEvent& event) override {
    Log("Event");
    event.GetEntity()->Delete();
  }
};

TEST(EntityEventsTest, AHandlerDeletingItsEntityEndsTheBroadcastSafely) {
  for (const bool with_world : {false, true}) {
    for (const uint32_t event : {EntityEvents::FRAME, EntityEvents::USER5}) {
      RecordingWorld world;
      Log log;
      Entity* entity = new Entity();
      if (with_world) entity->SetWorld(&world);
      entity->AddComponent(new RecordingComponent("a", EntityEvents::FRAME, &log));
      entity->AddComponent(new DeletingComponent("d", EntityEvents::FRAME, &log));
      entity->AddComponent(new RecordingComponent("z", EntityEvents::FRAME, &log));
      entity->SetEventMask(EntityEvents::USER5);
      entity->OnEventMaskChanged(entity->GetOwnEventMask());
      // Under the sanitizer a destruction inside the handler would show as a
      // use after free here.
      if (event == EntityEvents::FRAME) {
        entity->SendEvent(FrameEvent{1.0});
        EXPECT_EQ(log, (Log{"a.Frame(1.000000)", "d.Frame", "a.Detach", "d.Detach", "z.Detach"}));
      } else {
        entity->SendEvent(event);
        EXPECT_EQ(log, (Log{"a.Event(65536)", "d.Event", "a.Detach", "d.Detach", "z.Detach"}));
      }
      if (with_world) {
        EXPECT_EQ(world.queue.size(), 1u);
        world.DestroyQueued();
      }
    }
  }
}

}  // namespace
}  // namespace tsr
