#pragma once
// Small stand-ins for what entities meet: a world that records what it is
// asked, a visual object with pivots, and components that record their events.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "entity_runtime/components/entity_component.h"
#include "entity_runtime/components/entity_visual.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/world/entity_world.h"

namespace tsr::test {

// What a world does later with its delete queue. Destruction runs handlers that may delete
// further entities: the queue is taken whole and looked at again until it stays empty.
inline void DestroyQueuedEntities(GenericArray<Entity*>& delete_queue) {
  while (!delete_queue.IsEmpty()) {
    GenericArray<Entity*> queued = std::move(delete_queue);
    delete_queue = GenericArray<Entity*>();
    for (Entity* entity : queued) {
      entity->SetFlags(Entity::DESTROYING, false);
      entity->DestroyComponentsAndChildren();
      delete entity;
    }
  }
}

// Every request as one line, "Name #id" with the entity's ID.
class RecordingWorld : public EntityWorld {
 public:
  bool IsUpdateLocked() const override { return update_locked; }
  bool IsHierarchyLocked() const override { return hierarchy_locked; }
  void RegisterEntityEvents(Entity* e) override { Record("Register", e); }
  void UnregisterEntityEvents(Entity* e, bool force) override {
    Record(force ? "UnregisterForced" : "Unregister", e);
  }
  void UpdateEntityEventMask(Entity* root) override { Record("UpdateMask", root); }
  void ReevaluateEntityEvents(Entity* root) override { Record("Reevaluate", root); }
  void LinkEntity(Entity* e) override { Record("Link", e); }
  void UnlinkEntity(Entity* e) override { Record("Unlink", e); }
  void UpdateEntityLink(Entity* e) override { Record("UpdateLink", e); }
  void RenameEntity(Entity* e, const char* name) override {
    Record("Rename", e);
    e->StoreName(name);
  }
  void QueueEntityDelete(Entity* e) override {
    Record("Queue", e);
    queue.push_back(e);
  }
  void OnEntityDeleted(Entity* e) override { Record("Deleted", e); }
  void OnEntityDestroyed(Entity* e) override { destroyed.push_back(e->GetID()); }

  // What the world would do later: destroy the queued entities.
  void DestroyQueued() {
    for (Entity* e : queue) {
      e->SetWorld(nullptr);
      e->SetFlags(Entity::DESTROYING, false);
      e->DestroyComponentsAndChildren();
      delete e;
    }
    queue.clear();
  }

  std::vector<std::string> calls;
  std::vector<Entity*> queue;
  // The IDs of the entities freed while they named this world.
  std::vector<uint64_t> destroyed;
  bool update_locked = false;
  bool hierarchy_locked = false;

 private:
  void Record(const char* what, Entity* e) {
    calls.push_back(std::string(what) + " #" + std::to_string(e->GetID()));
  }
};

// A visual object whose visuals have pivots: fixed transforms of the object.
class PivotVObject : public EntityVisualObject {
 public:
  std::unique_ptr<EntityVisual> MakeEntityVisual(Entity* entity, EntityVisualData* data,
                                                 uint32_t extra) override;
  std::map<uint32_t, Matrix34> pivots;
};

// Shows nothing (a point box, no hits) but its object's pivots; holds the
// object and the data while it lives.
class PivotVisual : public EntityVisual {
  TSR_TYPED_ITEM(PivotVisual, EntityComponent);

 public:
  PivotVisual(PivotVObject* object, EntityVisualData* data) : object_(object), data_(data) {}

  void Update(Entity* entity, const Matrix34* origin, bool inner) override {}
  void SetVisible(bool visible, Entity* entity) override {}
  void GetLocalBounds(Aabb& out) const override { out = Aabb{{0, 0, 0}, {0, 0, 0}}; }
  Aabb GetWorldBounds(const Entity* entity, const Matrix34& world, uint32_t flags) const override {
    Aabb local;
    GetLocalBounds(local);
    Aabb out;
    Aabb::Transform(world, local, out);
    return out;
  }
  uint32_t GetFlags() const override { return 0; }
  bool GetPivotTransform(const Entity* entity, uint32_t pivot, Matrix34& out) const override {
    auto it = object_->pivots.find(pivot);
    if (it == object_->pivots.end()) return false;
    out = it->second;
    return true;
  }
  bool TraceAgainst(const Entity* entity, const VisualTrace& trace, TraceLineResult& hit,
                    uint32_t extra) override {
    return false;
  }
  PivotVObject* GetObject() const override { return object_.Get(); }
  EntityVisualData* GetComponentData() const override { return data_.Get(); }

 private:
  RefPtr<PivotVObject> object_;
  RefPtr<EntityVisualData> data_;
};

inline std::unique_ptr<EntityVisual> PivotVObject::MakeEntityVisual(Entity* entity,
                                                                    EntityVisualData* data,
                                                                    uint32_t extra) {
  return std::make_unique<PivotVisual>(this, data);
}

// Writes "Name(args)" lines into a shared log for every event it receives.
class RecordingComponent : public EntityComponent {
 public:
  RecordingComponent(std::string name, uint32_t mask, std::vector<std::string>* log)
      : name_(std::move(name)), mask_(mask), log_(log) {}

  uint32_t GetEventMask() const override { return mask_; }
  void OnTouch(Entity* e, Entity* other, int32_t value) override {
    Log("Touch(" + std::to_string(value) + ")");
  }
  void OnInit(Entity* e) override { Log("Init"); }
  void OnFrame(Entity* e, float t) override { Log("Frame(" + std::to_string(t) + ")"); }
  void OnAnimEvent(Entity* e, int32_t second, int32_t first) override {
    Log("AnimEvent(" + std::to_string(second) + "," + std::to_string(first) + ")");
  }
  void OnContact(Entity* e, void* other, intptr_t contact) override {
    Log("Contact(" + std::to_string(contact) + ")");
  }
  void OnEvent(EntityEvent& event) override {
    Log("Event(" + std::to_string(event.GetValue()) + ")");
  }
  void OnDetach(Entity* e) override { Log("Detach"); }

  void Log(const std::string& what) { log_->push_back(name_ + "." + what); }

 private:
  std::string name_;
  uint32_t mask_;
  std::vector<std::string>* log_;
};

// A component that holds components of its own.
class NestedComponent : public RecordingComponent, public EntityComponentContainer {
 public:
  using RecordingComponent::RecordingComponent;
  ~NestedComponent() override {
    for (uint32_t i = 0; i < GetComponentCount(); ++i) GetComponent(i)->Destroy();
  }
  EntityComponentContainer* AsContainer() override { return this; }
};

}  // namespace tsr::test
