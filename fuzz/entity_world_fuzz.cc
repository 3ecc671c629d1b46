// libFuzzer target: bytes drive a small world of entities with children and components.
// Each input is a program of steps (make entities, add components, attach and detach, delete,
// send events, run a frame, empty the delete queue, rename, move, change masks and visuals);
// components and entities carry small action programs of their own, taken from the input, that
// they run from inside their handlers: add, remove and destroy components, delete, attach,
// detach, rename and move entities, send events. After every step the world's books must name
// only live entities; at the end everything is deleted and the world's queue emptied.
//
// Bounded: at most kMaxSteps steps, kMaxEntities entities and kMaxComponents components alive,
// handlers nested at most kMaxDepth deep and kMaxActions actions run per input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "entity_runtime/components/entity_component.h"
#include "entity_runtime/components/entity_component_container.h"
#include "entity_runtime/components/entity_events.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/entity_test_support.h"
#include "entity_runtime/world/world_bookkeeping.h"
#include "system/log/log.h"

namespace tsr {
namespace {

constexpr uint32_t kMaxSteps = 256;
constexpr size_t kMaxEntities = 24;
constexpr size_t kMaxComponents = 64;
constexpr int kMaxDepth = 4;
constexpr int kMaxActions = 4000;
constexpr size_t kProgramLength = 4;

// The bytes of the input, read from the front; zeros once they run out.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Done() const { return at_ >= size_; }
  uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
  size_t Pick(size_t count) { return count == 0 ? 0 : Next() % count; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The events a program can ask for or send.
constexpr uint32_t kEvents[] = {EntityEvents::TOUCH,     EntityEvents::INIT,
                                EntityEvents::FRAME,     EntityEvents::POSTFRAME,
                                EntityEvents::ANIMEVENT, EntityEvents::FIXEDFRAME,
                                EntityEvents::CONTACT,   EntityEvents::USER5};

class FuzzComponent;
class FuzzEntity;

// Everything alive, so that actions only ever name live objects.
struct Live {
  std::vector<FuzzEntity*> entities;
  std::vector<FuzzComponent*> components;
  int depth = 0;
  int actions = 0;
};
Live* g_live = nullptr;

class FuzzWorld : public WorldBookkeeping {
 public:
  FuzzWorld() : WorldBookkeeping("fuzz") {}
  ~FuzzWorld() override { DestroyQueued(); }
  void LinkEntity(Entity* entity) override {}
  void UnlinkEntity(Entity* entity) override {}
  void UpdateEntityLink(Entity* entity) override {}
  void OnEntityDeleted(Entity* entity) override {}

  void DestroyQueued() { test::DestroyQueuedEntities(delete_queue); }
};

// A small program: (operation, argument) pairs run once from a handler.
struct Program {
  uint8_t code[kProgramLength * 2] = {};
  void Read(Bytes& in) {
    for (uint8_t& byte : code) byte = in.Next();
  }
};

void RunProgram(Program& program, Entity* self, FuzzComponent* component);

class FuzzEntity : public Entity {
 public:
  FuzzEntity() { g_live->entities.push_back(this); }
  ~FuzzEntity() override { std::erase(g_live->entities, this); }

  void OnTransformChanged(const EntityTransform& world) override { Run(); }
  void OnChildAdded(Entity* e, Entity* child) override { Run(); }
  void OnChildRemoved(Entity* e, Entity* child) override { Run(); }
  void OnAddedToParent(Entity* e, Entity* parent) override { Run(); }
  void OnRemovedFromParent(Entity* e, Entity* parent) override { Run(); }

  Program program;
  bool armed = false;

 private:
  void Run() {
    if (!armed) return;
    armed = false;
    RunProgram(program, this, nullptr);
  }
};

class FuzzComponent : public EntityComponent {
 public:
  FuzzComponent(uint32_t mask, EntityComponentContainer* home) : mask_(mask), home(home) {
    g_live->components.push_back(this);
  }
  ~FuzzComponent() override { std::erase(g_live->components, this); }

  uint32_t GetEventMask() const override { return mask_; }
  void OnTouch(Entity* e, Entity* other, int32_t value) override { Run(e); }
  void OnInit(Entity* e) override { Run(e); }
  void OnFrame(Entity* e, float t) override { Run(e); }
  void OnPostFrame(Entity* e, float t) override { Run(e); }
  void OnFixedFrame(Entity* e, float t) override { Run(e); }
  void OnAnimEvent(Entity* e, int32_t second, int32_t first) override { Run(e); }
  void OnContact(Entity* e, void* other, intptr_t contact) override { Run(e); }
  void OnEvent(EntityEvent& event) override { Run(event.GetEntity()); }
  void OnDetach(Entity* e) override { Run(e); }
  void OnSpecialComponentChanged(Entity* e, BaseItem* old_component,
                                 BaseItem* new_component) override {
    Run(e);
  }

  Program program;
  bool armed = false;
  EntityComponentContainer* home;

 private:
  void Run(Entity* e) {
    if (!armed) return;
    armed = false;
    RunProgram(program, e, this);
  }
  uint32_t mask_;
};

// A component holding components; they go with it.
class FuzzGroup : public FuzzComponent, public EntityComponentContainer {
 public:
  using FuzzComponent::FuzzComponent;
  ~FuzzGroup() override {
    while (EntityComponent* last = TakeLastComponent()) last->Destroy();
  }
  EntityComponentContainer* AsContainer() override { return this; }
};

struct Harness {
  FuzzWorld world;
  RefPtr<test::PivotVObject> visual{new test::PivotVObject()};
  uint64_t next_id = 1;
};
Harness* g_harness = nullptr;

FuzzEntity* PickEntity(size_t index) {
  const auto& all = g_live->entities;
  return all.empty() ? nullptr : all[index % all.size()];
}

EntityTransform At(uint8_t x) {
  EntityTransform t = EntityTransform::Identity();
  t.matrix.position = {static_cast<float>(x % 16), 0.0f, 0.0f};
  return t;
}

FuzzEntity* MakeEntity(bool in_world) {
  if (g_live->entities.size() >= kMaxEntities) return nullptr;
  auto* entity = new FuzzEntity();
  entity->SetID(g_harness->next_id++);
  if (in_world) {
    entity->SetWorld(&g_harness->world);
    g_harness->world.AddEntityID(entity);
  }
  return entity;
}

FuzzComponent* AddComponent(EntityComponentContainer* home, uint8_t how, Program* program) {
  if (home == nullptr || g_live->components.size() >= kMaxComponents) return nullptr;
  const uint32_t mask = kEvents[how % 8] | ((how & 0x40) != 0 ? EntityEvents::FRAME : 0);
  FuzzComponent* component =
      (how & 0x80) != 0 ? new FuzzGroup(mask, home) : new FuzzComponent(mask, home);
  if (program != nullptr) {
    component->program = *program;
    component->armed = true;
  }
  home->AddComponent(component);
  return component;
}

// Both in the world or both outside it: a tree never spans the two.
bool SameWorld(Entity* a, Entity* b) {
  return a->GetWorld() == b->GetWorld();
}

void SendEvent(Entity* entity, uint8_t which, uint8_t value) {
  switch (kEvents[which % 8]) {
    case EntityEvents::TOUCH:
      entity->SendEvent(TouchEvent{PickEntity(value), value});
      break;
    case EntityEvents::INIT:
      entity->SendEvent(InitEvent{});
      break;
    case EntityEvents::ANIMEVENT:
      entity->SendEvent(AnimEvent{value, 1});
      break;
    case EntityEvents::CONTACT:
      entity->SendEvent(ContactEvent{nullptr, value});
      break;
    case EntityEvents::USER5:
      entity->SendEvent(EntityEvents::USER5);
      break;
    case EntityEvents::FIXEDFRAME:
      entity->SendEvent(FixedFrameEvent{0.5});
      break;
    default:
      entity->SendEvent(FrameEvent{0.5});
      break;
  }
}

void UpdateMasks(Entity* entity) {
  entity->OnEventMaskChanged(entity->GetOwnEventMask());
}

// One action of a handler's program; `self` is the entity the handler runs for.
void RunAction(uint8_t op, uint8_t arg, Entity* self, FuzzComponent* component) {
  FuzzEntity* other = PickEntity(arg);
  switch (op % 12) {
    case 0:  // the component leaves and is destroyed
      if (component != nullptr) {
        component->home->RemoveComponent(component);
        component->Destroy();
      }
      return;  // nothing of the component may be touched any more
    case 1: {  // another component leaves and is destroyed
      auto& all = g_live->components;
      if (all.empty()) break;
      FuzzComponent* victim = all[arg % all.size()];
      victim->home->RemoveComponent(victim);
      victim->Destroy();
      break;
    }
    case 2:  // a component joins the entity
      AddComponent(self, arg, nullptr);
      break;
    case 3:
      self->Delete();
      break;
    case 4:
      if (other != nullptr) other->Delete();
      break;
    case 5:
      if (other != nullptr && other != self && SameWorld(self, other)) {
        const EntityTransform local = At(arg);
        self->AddChild(other, -1, (arg & 1) != 0, &local, false);
      }
      break;
    case 6:
      if (other != nullptr && other->GetParent() != nullptr) {
        other->GetParent()->RemoveChild(other, (arg & 1) != 0);
      }
      break;
    case 7:
      self->SetName((arg & 1) != 0 ? "a" : "");
      break;
    case 8:
      self->SetOrigin({static_cast<float>(arg), 1.0f, 0.0f});
      break;
    case 9:
      if (other != nullptr) SendEvent(other, arg, arg);
      break;
    case 10:
      self->SetVObject((arg & 1) != 0 ? g_harness->visual.Get() : nullptr, nullptr, 0);
      break;
    case 11:
      if ((arg & 1) != 0) {
        self->SetEventMask(kEvents[(arg >> 1) % 8]);
      } else {
        self->ClearEventMask(kEvents[(arg >> 1) % 8]);
      }
      break;
  }
}

void RunProgram(Program& program, Entity* self, FuzzComponent* component) {
  if (g_live->depth >= kMaxDepth) return;
  // The program may destroy the component or the entity's memory: work on a copy and stop
  // once the actor is gone.
  const Program copy = program;
  ++g_live->depth;
  for (size_t i = 0; i < kProgramLength; ++i) {
    if (++g_live->actions > kMaxActions) break;
    const uint8_t op = copy.code[2 * i];
    const uint8_t arg = copy.code[2 * i + 1];
    if (op % 12 == 0 && component == nullptr) continue;
    const bool ends_component = component != nullptr && op % 12 == 0;
    RunAction(op, arg, self, component);
    if (ends_component) component = nullptr;
    // The handler's entity may have been deleted; a world-less one then goes once the call
    // that holds it returns, so the rest of the program leaves it alone.
    if (self->IsDying()) break;
    // The component may have been taken out by another action.
    if (component != nullptr && std::find(g_live->components.begin(), g_live->components.end(),
                                          component) == g_live->components.end()) {
      component = nullptr;
    }
  }
  --g_live->depth;
}

// The books name only live entities.
void CheckBooks() {
  FuzzWorld& world = g_harness->world;
  auto alive = [](const Entity* e) {
    return std::find(g_live->entities.begin(), g_live->entities.end(), e) != g_live->entities.end();
  };
  for (const char* name : {"a", ""}) {
    if (Entity* found = world.FindEntityByName(name); found != nullptr && !alive(found)) abort();
  }
  WorldEntityRegistry& registry = world.GetEventRegistry();
  for (uint32_t i = 0; i < registry.GetCount(); ++i) {
    if (!alive(registry.GetEntry(i).root)) abort();
  }
  for (FuzzEntity* entity : g_live->entities) {
    if (entity->IsDying()) continue;
    if (Entity* parent = entity->GetParent()) {
      bool listed = false;
      for (Entity* c = parent->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        listed = listed || c == entity;
      }
      if (!listed || !alive(parent)) abort();
    }
    if (world.FindEntityByID(entity->GetID()) != nullptr &&
        world.FindEntityByID(entity->GetID()) != entity) {
      abort();
    }
  }
}

void RunFrame() {
  for (WorldEntityIterator it(g_harness->world); !it.IsDone(); it.Next()) {
    it.Get()->SendEvent(FrameEvent{0.25});
  }
  // Roots are taken one at a time: the pass may delete any of them.
  for (size_t i = 0; i < g_live->entities.size(); ++i) {
    FuzzEntity* entity = g_live->entities[i];
    if (entity->GetParent() == nullptr && !entity->IsDying()) entity->Update();
  }
}

void RunStep(Bytes& in) {
  const uint8_t op = in.Next();
  FuzzEntity* target = PickEntity(in.Next());
  switch (op % 14) {
    case 0: {  // an entity with up to three components, some of them armed
      FuzzEntity* entity = MakeEntity((op & 0x80) == 0);
      if (entity == nullptr) break;
      entity->program.Read(in);
      entity->armed = (op & 0x40) != 0;
      const size_t count = in.Next() % 4;
      for (size_t i = 0; i < count; ++i) {
        Program program;
        const uint8_t how = in.Next();
        program.Read(in);
        FuzzComponent* made = AddComponent(entity, how, (how & 0x20) != 0 ? &program : nullptr);
        if (made != nullptr && (how & 0x10) != 0) {
          if (auto* group = made->AsContainer()) AddComponent(group, in.Next(), &program);
        }
      }
      UpdateMasks(entity);
      break;
    }
    case 1:
      if (target != nullptr) {
        Program program;
        const uint8_t how = in.Next();
        program.Read(in);
        AddComponent(target, how, &program);
        UpdateMasks(target);
      }
      break;
    case 2: {
      FuzzEntity* child = PickEntity(in.Next());
      const uint8_t how = in.Next();
      if (target != nullptr && child != nullptr && target != child && SameWorld(target, child)) {
        const EntityTransform local = At(how);
        target->AddChild(child, -1, (how & 1) != 0, (how & 2) != 0 ? &local : nullptr, false);
      }
      break;
    }
    case 3:
      if (target != nullptr && target->GetParent() != nullptr) {
        target->GetParent()->RemoveChild(target, (op & 0x80) != 0);
      }
      break;
    case 4:
      if (target != nullptr) target->Delete();
      break;
    case 5:
      if (target != nullptr) SendEvent(target, in.Next(), in.Next());
      break;
    case 6:
      RunFrame();
      break;
    case 7:
      g_harness->world.DestroyQueued();
      break;
    case 8:
      if (target != nullptr) target->SetName((op & 0x80) != 0 ? "a" : "");
      break;
    case 9:
      if (target != nullptr) target->SetOrigin({static_cast<float>(in.Next()), 0.0f, 2.0f});
      break;
    case 10:
      if (target != nullptr) {
        target->SetVObject((op & 0x80) != 0 ? g_harness->visual.Get() : nullptr, nullptr, 0);
      }
      break;
    case 11:
      if (target != nullptr) {
        if ((op & 0x80) != 0) {
          target->SetFlags(Entity::ACTIVE, false);
        } else {
          target->ClearFlags(Entity::ACTIVE, false);
        }
      }
      break;
    case 12: {  // INIT to every entity, through the world's initialisation
      GenericArray<Entity*> list;
      for (FuzzEntity* entity : g_live->entities) list.Push(entity);
      g_harness->world.InitEntities(list, nullptr);
      break;
    }
    case 13:  // arm the target and its components again
      if (target != nullptr) {
        target->armed = true;
        for (uint32_t i = 0; i < target->GetComponentCount(); ++i) {
          static_cast<FuzzComponent*>(target->GetComponent(i))->armed = true;
        }
      }
      break;
  }
}

}  // namespace
}  // namespace tsr

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tsr;
  static const bool quiet = [] {
    SetLogMinimumLevel(FATAL + 1);
    return true;
  }();
  (void)quiet;
  Live live;
  g_live = &live;
  {
    Harness harness;
    g_harness = &harness;
    Bytes in(data, size);
    for (uint32_t step = 0; step < kMaxSteps && !in.Done(); ++step) {
      RunStep(in);
      CheckBooks();
    }
    // Tear down: handlers may still run (and make entities) until the action budget is spent.
    live.actions = kMaxActions;
    while (!live.entities.empty()) {
      live.entities.front()->Delete();
      harness.world.DestroyQueued();
    }
    g_harness = nullptr;
  }
  if (!live.components.empty()) abort();
  g_live = nullptr;
  return 0;
}
