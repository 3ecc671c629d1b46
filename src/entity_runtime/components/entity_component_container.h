#pragma once
// EntityComponentContainer: the ordinary components of an entity (or of a
// component that holds components of its own), in creation order, with the OR
// of their event masks. An event goes only to the components whose mask has
// its bit, descending into nested containers whose component mask has it.

#include <cstdint>

#include "entity_runtime/components/entity_event_handler.h"
#include "entity_runtime/components/entity_events.h"
#include "system/containers/generic_array.h"

namespace tsr {

class BaseItem;
class EntityComponent;
class EntityComponentContainer;

// Walks the components that answer IsA(type key). Positions with bit 31 name a
// fixed slot of an entity (0 visual, 1 hierarchy, 2 physics); the others index
// the component array.
class EntityComponentIterator {
 public:
  static constexpr uint32_t kFixedSlot = 0x80000000;
  static constexpr uint32_t kFixedSlotCount = 3;

  EntityComponentIterator(EntityComponentContainer* container, uint64_t type_key, uint32_t position)
      : container_(container), type_key_(type_key), position_(position) {}

  bool IsDone() const;
  // The current component; null when done.
  BaseItem* Get() const;
  void Next();
  // Fixed slot 0, 1 or 2 of the container's entity; null for other indices.
  BaseItem* GetSpecialComponent(uint32_t index) const;
  uint32_t GetPosition() const { return position_; }

 private:
  friend class EntityComponentContainer;
  friend class Entity;
  // The first array position from `start` whose component matches, or the count.
  uint32_t FindArrayMatch(uint32_t start) const;
  // The first fixed slot from `start` that matches, or kFixedSlotCount.
  uint32_t FindFixedMatch(uint32_t start) const;

  EntityComponentContainer* container_;
  uint64_t type_key_;
  uint32_t position_;
};

class EntityComponentContainer : public EntityEventHandler {
 public:
  EntityComponentContainer() = default;
  ~EntityComponentContainer() override;
  EntityComponentContainer(const EntityComponentContainer&) = delete;
  EntityComponentContainer& operator=(const EntityComponentContainer&) = delete;

  // The broadcasts: each passes its event to the components whose mask has its
  // bit, in order, and stops once the entity is dying.
  void OnTouch(Entity* entity, Entity* other, int32_t value) override;
  void OnInit(Entity* entity) override;
  void OnVisible(Entity* entity, int32_t value) override;
  void OnFrame(Entity* entity, float time_slice) override;
  void OnFixedFrame(Entity* entity, float time_slice) override;
  void OnPostFrame(Entity* entity, float time_slice) override;
  void OnPostFixedFrame(Entity* entity, float time_slice) override;
  void OnAnimEvent(Entity* entity, int32_t second, int32_t first) override;
  void OnSimulate(Entity* entity, float time_slice) override;
  void OnPostSimulate(Entity* entity, float time_slice) override;
  void OnJointBreak(Entity* entity, void* joint) override;
  void OnPhysicsMove(Entity* entity) override;
  void OnContact(Entity* entity, void* other, intptr_t contact) override;
  void OnPhysicsActive(Entity* entity, int32_t active) override;
  // Every component's OnEvent, without mask test and without descent.
  void OnEvent(EntityEvent& event) override;

  // Appends; no mask changes (ComputeComponentMask does that).
  virtual void AddComponent(EntityComponent* component);
  // Removes the first element equal to `component`, keeping the order; an
  // absent component changes nothing.
  virtual void RemoveComponent(EntityComponent* component);
  virtual EntityComponentIterator FindComponents(uint64_t type_key);
  virtual BaseItem* FindComponent(uint64_t type_key);
  // Fixed slot i of an entity; containers have none.
  virtual BaseItem* GetFixedSlot(uint32_t index) { return nullptr; }

  // ORs the masks of the components and of nested containers into the
  // component mask; returns it ORed with the own mask.
  uint32_t ComputeComponentMask();

  uint32_t GetComponentCount() const { return components_.Count(); }
  EntityComponent* GetComponent(uint32_t index) const { return components_[index].component; }
  // Takes the last component out of the array; null when there is none.
  EntityComponent* TakeLastComponent();
  uint32_t GetComponentMask() const { return component_mask_; }
  uint32_t GetOwnEventMask() const { return own_event_mask_; }
  void ShrinkComponents();

  // A walk over the component array that calls out: handlers may add, remove
  // and destroy components, or destroy the container itself, while it runs.
  // Removals move its position, so that it neither skips nor repeats a
  // component; components added meanwhile come last and are visited too.
  //
  //   for (ComponentWalk walk(*this); EntityComponent* c = walk.Next();) c->OnX();
  class ComponentWalk {
   public:
    explicit ComponentWalk(EntityComponentContainer& container);
    ~ComponentWalk();
    ComponentWalk(const ComponentWalk&) = delete;
    ComponentWalk& operator=(const ComponentWalk&) = delete;

    // The next component; null at the end or once the container is gone.
    EntityComponent* Next();
    // The container was destroyed by the last call: touch nothing of it.
    bool IsContainerGone() const { return container_ == nullptr; }
    // The component Next returned is still in the container.
    bool CurrentRemains() const { return current_ != kNone; }

   private:
    friend class EntityComponentContainer;
    static constexpr uint32_t kNone = 0xFFFFFFFF;

    // Starts a visit of the component at `index`.
    void Enter(uint32_t index) {
      current_ = index;
      next_ = index + 1;
    }
    void OnRemoved(uint32_t index);

    EntityComponentContainer* container_;
    ComponentWalk* outer_;
    uint32_t current_ = kNone;
    uint32_t next_ = 0;
  };

 protected:
  // The entity whose death ends a broadcast; containers inside an entity ask it.
  static bool IsEntityDying(const Entity* entity);

  uint32_t component_mask_ = 0;
  uint32_t own_event_mask_ = 0;

 private:
  friend class EntityComponentIterator;

  // A component with its event mask and its container part, read when it
  // joins and again whenever the masks are recomputed: a broadcast then tests
  // each component without calling into it.
  struct Slot {
    EntityComponent* component;
    uint32_t mask;
    uint32_t is_container;
  };
  static Slot MakeSlot(EntityComponent* component);

  // What one typed event reaches: the component's handler when its mask asks
  // for the event (else null), and the component as a nested container to
  // descend into (else null).
  struct Receiver {
    EntityEventHandler* handler;
    EntityComponentContainer* nested;
    uint32_t index;  // the component's place in the array
  };
  // The receivers of every typed event in one block: the entries of the event
  // with bit b (b = 0 for TOUCH ... 13 for POSTFIXEDFRAME) lie between
  // run_end[b - 1] (0 for b = 0) and run_end[b], in component order. A
  // broadcast then walks only the components that take part in it.
  static constexpr uint32_t kTypedEvents = 14;
  struct ReceiverTable {
    uint32_t run_end[kTypedEvents];
    Receiver* Entries() { return reinterpret_cast<Receiver*>(this + 1); }
    uint32_t RunBegin(uint32_t run) const { return run == 0 ? 0 : run_end[run - 1]; }
    // The first entry of the run whose component lies at `index` or later.
    uint32_t FindInRun(uint32_t run, uint32_t index);
  };
  // The table, built from the slots when a broadcast finds none.
  ReceiverTable* Receivers() { return receivers_ != nullptr ? receivers_ : BuildReceivers(); }
  ReceiverTable* BuildReceivers();
  // Drops the table: the components or their masks changed. A broadcast in
  // progress notices by the layout number and finds its place again.
  void InvalidateReceivers();
  // Takes the slot at `index` out and moves the walks in progress.
  void RemoveSlotAt(uint32_t index);

  GenericArray<Slot> components_;
  ReceiverTable* receivers_ = nullptr;
  // Counts the changes of the table, so that a broadcast never trusts a
  // table that was rebuilt (perhaps at the same address) during a call.
  uint32_t layout_ = 0;
  // The walks in progress over this container, innermost first.
  ComponentWalk* walks_ = nullptr;
  template <uint32_t kBit, class Call>
  void Broadcast(Entity* entity, const Call& call);
};

}  // namespace tsr
