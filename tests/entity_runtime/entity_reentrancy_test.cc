// Handlers that change what calls them: components and entities added,
// removed, destroyed or deleted from inside event broadcasts, fixed-slot
// notifications, detaches, hierarchy notifications and transform changes.
// Under the sanitizer a walk that kept a stale pointer shows as a use after
// free; the logs show which receivers were skipped or repeated.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "entity_runtime/components/entity_component_container.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/entity_test_support.h"

namespace tsr {
namespace {

using test::RecordingComponent;
using test::RecordingWorld;
using Lines = std::vector<std::string>;

constexpr uint32_t kFrame = EntityEvents::FRAME;

// Logs its handlers like RecordingComponent and runs its action once from
// the first of them; `home` is the container it sits in.
class ActingComponent : public RecordingComponent {
 public:
  using Action = std::function<void(ActingComponent& self, Entity* entity)>;
  ActingComponent(std::string name, uint32_t mask, Lines* log)
      : RecordingComponent(std::move(name), mask, log) {}

  void OnFrame(Entity* e, float t) override {
    Log("Frame");
    Run(e);
  }
  void OnEvent(EntityEvent& event) override {
    Log("Event");
    Run(event.GetEntity());
  }
  void OnDetach(Entity* e) override {
    Log("Detach");
    Run(e);
  }
  void OnSpecialComponentChanged(Entity* e, BaseItem* old_component,
                                 BaseItem* new_component) override {
    Log("Special");
    Run(e);
  }

  // Leaves its container and is gone: nothing of it may be touched after.
  void RemoveAndDestroy() {
    home->RemoveComponent(this);
    Destroy();
  }

  EntityComponentContainer* home = nullptr;
  Action act;

 private:
  // The action may destroy the component: it runs from a local copy.
  void Run(Entity* e) {
    if (!act) return;
    Action action = std::move(act);
    act = nullptr;
    action(*this, e);
  }
};

// The same, holding components of its own, which it destroys with itself.
class ActingGroup : public ActingComponent, public EntityComponentContainer {
 public:
  using ActingComponent::ActingComponent;
  ~ActingGroup() override {
    while (EntityComponent* last = TakeLastComponent()) last->Destroy();
  }
  EntityComponentContainer* AsContainer() override { return this; }
};

template <class T = ActingComponent>
T* Add(EntityComponentContainer* container, const char* name, uint32_t mask, Lines* log) {
  auto* component = new T(name, mask, log);
  component->home = container;
  container->AddComponent(component);
  return component;
}

// An entity of components a, b and c that all ask for FRAME.
struct Abc {
  Abc() {
    entity->SetEventMask(EntityEvents::USER5);
    for (const char* name : {"a", "b", "c"}) parts.push_back(Add(entity, name, kFrame, &log));
    entity->OnEventMaskChanged(entity->GetOwnEventMask());
  }
  ~Abc() {
    if (entity != nullptr) entity->Delete();
    for (EntityComponent* component : orphans) component->Destroy();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < entity->GetComponentCount(); ++i) {
      for (size_t k = 0; k < parts.size(); ++k) {
        if (entity->GetComponent(i) == parts[k]) names.push_back(std::string(1, 'a' + k));
      }
    }
    return names;
  }

  Lines log;
  Entity* entity = new Entity();
  std::vector<ActingComponent*> parts;
  // Components taken out and kept: destroyed with the fixture.
  std::vector<EntityComponent*> orphans;
};

TEST(EntityReentrancyTest, ComponentsRemovedDuringAWalkAreNeitherSkippedNorRepeated) {
  struct Case {
    const char* what;
    // What b does from its handler.
    std::function<void(Abc&, ActingComponent& b)> act;
    std::vector<std::string> reached;  // the components the walk reached, in order
    std::vector<std::string> left;     // the components the entity keeps
  };
  const Case cases[] = {
      {"b leaves",
       [](Abc& f, ActingComponent& b) {
         b.home->RemoveComponent(&b);
         f.orphans.push_back(&b);
       },
       {"a", "b", "c"},
       {"a", "c"}},
      {"b leaves and is destroyed",
       [](Abc&, ActingComponent& b) { b.RemoveAndDestroy(); },
       {"a", "b", "c"},
       {"a", "c"}},
      {"b takes a out",
       [](Abc& f, ActingComponent&) { f.parts[0]->RemoveAndDestroy(); },
       {"a", "b", "c"},
       {"b", "c"}},
      {"b takes c out before it is reached",
       [](Abc& f, ActingComponent&) { f.parts[2]->RemoveAndDestroy(); },
       {"a", "b"},
       {"a", "b"}},
  };
  // The typed broadcast, the generic one and the detaches of a Delete.
  const struct {
    const char* what;
    const char* logged;
    std::function<void(Abc&)> run;
  } walks[] = {
      {"FRAME", "Frame", [](Abc& f) { f.entity->SendEvent(FrameEvent{1.0}); }},
      {"USER5", "Event", [](Abc& f) { f.entity->SendEvent(EntityEvents::USER5); }},
      {"Delete", "Detach",
       [](Abc& f) {
         f.entity->Delete();
         f.entity = nullptr;
       }},
  };
  for (const auto& walk : walks) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(walk.what) + ": " + c.what);
      Abc f;
      f.parts[1]->act = [&f, &c](ActingComponent& b, Entity*) { c.act(f, b); };
      walk.run(f);
      Lines expected;
      for (const std::string& name : c.reached) expected.push_back(name + "." + walk.logged);
      EXPECT_EQ(f.log, expected);
      if (f.entity != nullptr) {
        EXPECT_EQ(f.Names(), c.left);
      }
    }
  }
}

// a, then a nested group n holding c, then z; all ask for FRAME.
TEST(EntityReentrancyTest, ANestedContainerThatLeavesDuringItsBroadcastGetsNoMore) {
  struct Case {
    const char* what;
    bool inner_acts;  // c, inside the group, takes the group out; else the group itself
    Lines expected;
  };
  const Case cases[] = {
      {"the group leaves in its own handler", false, {"a.Frame", "n.Frame", "z.Frame"}},
      {"a member takes its group out", true, {"a.Frame", "n.Frame", "c.Frame", "z.Frame"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lines log;
    Entity* entity = new Entity();
    Add(entity, "a", kFrame, &log);
    ActingGroup* group = Add<ActingGroup>(entity, "n", kFrame, &log);
    ActingComponent* member = Add(group, "c", kFrame, &log);
    Add(entity, "z", kFrame, &log);
    entity->OnEventMaskChanged(entity->GetOwnEventMask());
    ActingComponent* actor = c.inner_acts ? member : group;
    actor->act = [group](ActingComponent&, Entity*) { group->RemoveAndDestroy(); };
    entity->SendEvent(FrameEvent{1.0});
    EXPECT_EQ(log, c.expected);
    EXPECT_EQ(entity->GetComponentCount(), 2u);
    // The next broadcast walks what is left.
    log.clear();
    entity->SendEvent(FrameEvent{1.0});
    EXPECT_EQ(log, (Lines{"a.Frame", "z.Frame"}));
    entity->Delete();
  }
}

// A component told of a new visual deletes its entity, which has no world:
// the rest of the array is not told, and the entity goes once the change is
// over.
TEST(EntityReentrancyTest, ANotificationThatDeletesItsEntityEndsSafely) {
  Lines log;
  Entity* entity = new Entity();
  Add(entity, "a", 0, &log);
  ActingComponent* d = Add(entity, "d", 0, &log);
  Add(entity, "z", 0, &log);
  d->act = [](ActingComponent&, Entity* e) { e->Delete(); };
  RefPtr<test::PivotVObject> object(new test::PivotVObject());
  EXPECT_EQ(entity->SetVObject(object.Get(), nullptr, 0), nullptr) << "the entity is gone";
  EXPECT_EQ(log, (Lines{"a.Special", "d.Special", "a.Detach", "d.Detach", "z.Detach"}));
  EXPECT_EQ(object->RefCount(), 1) << "the visual went with the entity";
}

// Logs its hierarchy notifications and transform changes as "<id>.What" and
// runs its action once from the first notification of the kind it waits for.
class ActingEntity : public Entity {
 public:
  ActingEntity(uint64_t id, Lines* log) : log_(log) { SetID(id); }

  void OnAddedToParent(Entity* e, Entity* parent) override { Notify("AddedToParent"); }
  void OnRemovedFromParent(Entity* e, Entity* parent) override { Notify("RemovedFromParent"); }
  void OnChildAdded(Entity* e, Entity* child) override { Notify("ChildAdded"); }
  void OnChildRemoved(Entity* e, Entity* child) override { Notify("ChildRemoved"); }
  void OnTransformChanged(const EntityTransform& world) override { Notify("TransformChanged"); }

  std::string acts_on;  // the notification that runs the action
  std::function<void()> act;

 private:
  void Notify(const char* what) {
    log_->push_back(std::to_string(GetID()) + "." + what);
    if (!act || acts_on != what) return;
    std::function<void()> action = std::move(act);
    act = nullptr;
    action();
  }
  Lines* log_;
};

EntityTransform At(float x) {
  EntityTransform t = EntityTransform::Identity();
  t.matrix.position = {x, 0.0f, 0.0f};
  return t;
}

// The parent's OnChildRemoved deletes the child a second time while the
// child's own Delete is still telling it: one queueing, one destruction.
TEST(EntityReentrancyTest, DeletingAgainFromADeleteNotificationFinishesOnce) {
  for (const bool with_world : {false, true}) {
    SCOPED_TRACE(with_world ? "with a world" : "without a world");
    RecordingWorld world;
    Lines log;
    auto* parent = new ActingEntity(1, &log);
    auto* child = new ActingEntity(2, &log);
    if (with_world) child->SetWorld(&world);
    Add(child, "x", 0, &log);
    ASSERT_TRUE(parent->AddChild(child, -1, true, nullptr, false));
    parent->acts_on = "ChildRemoved";
    parent->act = [child] { child->Delete(); };
    log.clear();
    child->Delete();
    EXPECT_EQ(log, (Lines{"1.ChildRemoved", "x.Detach"}));
    EXPECT_EQ(parent->GetFirstChild(), nullptr);
    if (with_world) {
      EXPECT_EQ(world.queue, std::vector<Entity*>{child});
      world.DestroyQueued();
    }
    parent->Delete();
  }
}

// A hierarchy or transform handler deletes or detaches the other side while
// AddChild or RemoveChild is still at work; neither entity has a world, so a
// delete destroys at once unless something holds the entity.
TEST(EntityReentrancyTest, HierarchyHandlersMayDeleteOrDetachEitherSide) {
  struct Case {
    const char* what;
    bool starts_attached;  // RemoveChild instead of AddChild
    const char* acts_on;   // the child's notification that acts
    bool deletes_parent;   // else the child detaches itself
    Lines expected;
  };
  const Case cases[] = {
      {"added, deletes the parent",
       false,
       "AddedToParent",
       true,
       {"2.TransformChanged", "2.AddedToParent"}},
      {"removed, deletes the parent",
       true,
       "RemovedFromParent",
       true,
       {"2.TransformChanged", "2.RemovedFromParent"}},
      {"placed while attaching, detaches itself",
       false,
       "TransformChanged",
       false,
       {"2.TransformChanged", "2.RemovedFromParent", "1.ChildRemoved"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lines log;
    auto* parent = new ActingEntity(1, &log);
    auto* child = new ActingEntity(2, &log);
    parent->SetWorldTransform(At(5.0f), false);
    const EntityTransform local = At(1.0f);
    if (c.starts_attached) {
      ASSERT_TRUE(parent->AddChild(child, -1, true, &local, false));
    }
    log.clear();
    child->acts_on = c.acts_on;
    if (c.deletes_parent) {
      child->act = [parent] { parent->Delete(); };
    } else {
      child->act = [parent, child] { parent->RemoveChild(child, true); };
    }
    if (c.starts_attached) {
      EXPECT_TRUE(parent->RemoveChild(child, false));
    } else {
      EXPECT_TRUE(parent->AddChild(child, -1, true, &local, false));
    }
    EXPECT_EQ(log, c.expected);
    EXPECT_EQ(child->GetParent(), nullptr);
    if (!c.deletes_parent) {
      EXPECT_EQ(parent->GetFirstChild(), nullptr);
      parent->Delete();
    }
    child->Delete();
  }
}

// Transform handlers that delete entities while the update pass or a setter
// runs; nothing has a world.
TEST(EntityReentrancyTest, TransformHandlersMayDeleteEntitiesOfTheTree) {
  struct Case {
    const char* what;
    int actor;       // 0 the root, 1 and 2 its children (2 the newest, which the pass visits first)
    int victim;      // the entity the actor deletes
    bool by_setter;  // the root's SetOrigin instead of the pass after it moved
    Lines expected;
  };
  const Case cases[] = {
      {"a child deletes itself",
       2,
       2,
       false,
       {"2.TransformChanged", "0.ChildRemoved", "1.TransformChanged"}},
      {"a child deletes the root", 2, 0, false, {"2.TransformChanged", "1.TransformChanged"}},
      {"a child deletes its sibling", 2, 1, false, {"2.TransformChanged", "0.ChildRemoved"}},
      {"the moved root deletes itself", 0, 0, true, {"0.TransformChanged"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lines log;
    ActingEntity* e[3] = {new ActingEntity(0, &log), new ActingEntity(1, &log),
                          new ActingEntity(2, &log)};
    for (int i = 1; i <= 2; ++i) {
      const EntityTransform local = At(static_cast<float>(i));
      ASSERT_TRUE(e[0]->AddChild(e[i], -1, true, &local, false));
    }
    e[0]->Update();
    bool alive[3] = {true, true, true};
    e[c.actor]->acts_on = "TransformChanged";
    e[c.actor]->act = [&e, &alive, victim = c.victim] {
      e[victim]->Delete();
      alive[victim] = false;
    };
    log.clear();
    EXPECT_TRUE(e[0]->SetOrigin({10.0f, 0.0f, 0.0f}));
    if (!c.by_setter) {
      log.clear();
      e[0]->Update();
    }
    EXPECT_EQ(log, c.expected);
    for (int i = 2; i >= 0; --i) {
      if (!alive[i]) continue;
      if (c.victim != 0 && i > 0) {
        EXPECT_FLOAT_EQ(e[i]->GetWorldTransform().Origin().x, 10.0f + static_cast<float>(i));
      }
      e[i]->Delete();
    }
  }
}

// Moving c from a to b detaches it first; the detach handlers attach b
// below c, or c back to a. The move must not go on into a cycle or into a
// second parent's child list.
TEST(EntityReentrancyTest, AMoveRefusesWhatItsDetachHandlersMadeOfTheTree) {
  for (const bool reattach : {false, true}) {
    SCOPED_TRACE(reattach ? "c goes back to a" : "b goes below c");
    Lines log;
    auto* a = new ActingEntity(1, &log);
    auto* b = new ActingEntity(2, &log);
    auto* c = new ActingEntity(3, &log);
    ASSERT_TRUE(a->AddChild(c, -1, true, nullptr, false));
    if (reattach) {
      c->acts_on = "RemovedFromParent";
      c->act = [a, c] { a->AddChild(c, -1, true, nullptr, false); };
    } else {
      a->acts_on = "ChildRemoved";
      a->act = [b, c] { c->AddChild(b, -1, true, nullptr, false); };
    }
    EXPECT_FALSE(b->AddChild(c, -1, true, nullptr, false));
    EXPECT_EQ(c->GetParent(), reattach ? a : nullptr);
    EXPECT_EQ(b->GetParent(), reattach ? nullptr : c);
    EXPECT_EQ(a->GetFirstChild(), reattach ? c : nullptr);
    EXPECT_EQ(b->GetFirstChild(), nullptr);
    a->Update();
    c->Update();
    for (Entity* e : {b, c, a}) e->Delete();
  }
}

// A deleted entity is attached again before its world destroys it; the
// detach that its destruction runs tells both sides, and a handler gives the
// entity a component and a child, or the parent takes it back. Nothing may
// outlive it holding or naming it.
TEST(EntityReentrancyTest, WhatDestructionHandlersAddGoesWithTheEntity) {
  for (const bool parent_takes_back : {false, true}) {
    SCOPED_TRACE(parent_takes_back ? "the parent takes it back"
                                   : "it gains a component and a child");
    RecordingWorld world;
    Lines log;
    auto* parent = new ActingEntity(1, &log);
    auto* doomed = new ActingEntity(2, &log);
    auto* late_child = new ActingEntity(3, &log);
    doomed->SetWorld(&world);
    doomed->Delete();
    ASSERT_TRUE(parent->AddChild(doomed, -1, true, nullptr, false));
    if (parent_takes_back) {
      parent->acts_on = "ChildRemoved";
      parent->act = [parent, doomed] { parent->AddChild(doomed, -1, true, nullptr, false); };
    } else {
      doomed->acts_on = "RemovedFromParent";
      doomed->act = [doomed, late_child, &log] {
        Add(doomed, "late", 0, &log);
        doomed->AddChild(late_child, -1, true, nullptr, false);
      };
    }
    log.clear();
    world.DestroyQueued();
    // The dying entity tells no one of a child it gains (no "2.ChildAdded").
    EXPECT_EQ(log, parent_takes_back
                       ? (Lines{"2.RemovedFromParent", "1.ChildRemoved", "2.AddedToParent",
                                "1.ChildAdded"})
                       : (Lines{"2.RemovedFromParent", "3.AddedToParent", "1.ChildRemoved"}));
    EXPECT_EQ(late_child->GetParent(), nullptr);
    EXPECT_EQ(parent->GetFirstChild(), nullptr);
    parent->Update();
    late_child->Delete();
    parent->Delete();
  }
}

}  // namespace
}  // namespace tsr
