/*
 * Keeps components in order and delivers events to them, while a handler may add or remove
 * components or destroy the container. Typed events go through Broadcast, which reads a receiver
 * table with one run of entries per event; OnEvent walks the slots directly. Changes to the slots
 * drop the table and raise layout_, and a removal also corrects the position of every running
 * walk. ComputeComponentMask has to run after components or their masks change, because Broadcast
 * returns early when component_mask_ lacks the event's bit and AddComponent leaves that mask
 * alone.
 */
#include "entity_runtime/components/entity_component_container.h"

#include <bit>

#include "entity_runtime/components/entity_component.h"
#include "entity_runtime/entities/entity.h"
#include "system/memory/memory.h"

namespace tsr {

// --- Iterator ----------------------------------------------------------------

bool EntityComponentIterator::IsDone() const {
  if (container_ == nullptr) return true;
  // A position with the kFixedSlot flag names a fixed slot, so it must not be compared with the
  // array's count.
  if (position_ & kFixedSlot) return false;
  return position_ >= container_->components_.Count();
}

BaseItem* EntityComponentIterator::Get() const {
  if (IsDone()) return nullptr;
  if (position_ & kFixedSlot) return GetSpecialComponent(position_ & ~kFixedSlot);
  return container_->components_[position_].component;
}

BaseItem* EntityComponentIterator::GetSpecialComponent(uint32_t index) const {
  return container_ != nullptr && index < kFixedSlotCount ? container_->GetFixedSlot(index)
                                                          : nullptr;
}

// Returns the count when nothing from `start` on matches, which IsDone reads as the end.
uint32_t EntityComponentIterator::FindArrayMatch(uint32_t start) const {
  const auto& components = container_->components_;
  uint32_t i = start;
  while (i < components.Count() && !components[i].component->IsA(type_key_)) ++i;
  return i;
}

uint32_t EntityComponentIterator::FindFixedMatch(uint32_t start) const {
  uint32_t i = start;
  for (; i < kFixedSlotCount; ++i) {
    BaseItem* item = GetSpecialComponent(i);
    if (item != nullptr && item->IsA(type_key_)) break;
  }
  return i;
}

void EntityComponentIterator::Next() {
  if (IsDone()) return;
  if (position_ & kFixedSlot) {
    const uint32_t slot = FindFixedMatch((position_ & ~kFixedSlot) + 1);
    // Fixed slots come before the array: from slot 0 the search resumes at slot 1, and when no
    // later slot matches, it starts over at array index 0.
    position_ = slot < kFixedSlotCount ? (slot | kFixedSlot) : FindArrayMatch(0);
    return;
  }
  position_ = FindArrayMatch(position_ + 1);
}

// --- Walks -------------------------------------------------------------------

// A walk lives on its caller's stack and links itself in until its destructor unlinks it; the
// optimiser does not see the unlink and calls the stored address dangling.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
// The new walk goes to the front of the container's list, so a walk started inside a handler comes
// before the one that called the handler.
EntityComponentContainer::ComponentWalk::ComponentWalk(EntityComponentContainer& container)
    : container_(&container), outer_(container.walks_) {
  container.walks_ = this;
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

EntityComponentContainer::ComponentWalk::~ComponentWalk() {
  // The container was destroyed during the walk, so its walks_ must not be written.
  if (container_ == nullptr) return;
  // Walks end in the reverse order of their start: this one is innermost.
  container_->walks_ = outer_;
}

EntityComponent* EntityComponentContainer::ComponentWalk::Next() {
  if (container_ == nullptr || next_ >= container_->components_.Count()) return nullptr;
  Enter(next_);
  return container_->components_[current_].component;
}

// Keeps the walk on the same components after the array closed up. With current_ 3 and next_ 4,
// removing index 1 gives 2 and 3; removing index 3 sets current_ to kNone and next_ to 3, where
// the following component now sits.
void EntityComponentContainer::ComponentWalk::OnRemoved(uint32_t index) {
  if (current_ != kNone) {
    if (index == current_) {
      current_ = kNone;
    } else if (index < current_) {
      --current_;
    }
  }
  if (index < next_) --next_;
}

void EntityComponentContainer::RemoveSlotAt(uint32_t index) {
  components_.RemoveAt(index);
  // All walks are told, not just the innermost, since broadcasts can be nested over the same
  // container.
  for (ComponentWalk* walk = walks_; walk != nullptr; walk = walk->outer_) walk->OnRemoved(index);
  InvalidateReceivers();
}

// --- Container ----------------------------------------------------------------

bool EntityComponentContainer::IsEntityDying(const Entity* entity) {
  return entity != nullptr && entity->IsDying();
}

EntityComponentContainer::~EntityComponentContainer() {
  // A walk still running over this container (a handler destroyed it) must
  // not come back to it.
  for (ComponentWalk* walk = walks_; walk != nullptr; walk = walk->outer_) {
    walk->container_ = nullptr;
  }
  InvalidateReceivers();
}

// Binary search for the first entry of the run whose slot index is not below `index`. It depends
// on BuildReceivers adding entries in slot order. For slot indices 0, 2, 5 and `index` 3 it stops
// at the entry of slot 5; when there is none it returns the run's end, where Broadcast stops.
uint32_t EntityComponentContainer::ReceiverTable::FindInRun(uint32_t run, uint32_t index) {
  const Receiver* entries = Entries();
  uint32_t low = RunBegin(run);
  uint32_t high = run_end[run];
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (entries[middle].index < index) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

template <uint32_t kBit, class Call>
void EntityComponentContainer::Broadcast(Entity* entity, const Call& call) {
  static_assert(kBit < (1u << kTypedEvents));
  // Turns the event bit into its run number: bit value 8 gives run 3.
  constexpr uint32_t kRun = std::countr_zero(kBit);
  // The mask also covers what nested containers asked for, so a clear bit rules out their
  // components as well.
  if ((component_mask_ & kBit) == 0) return;
  ComponentWalk walk(*this);
  ReceiverTable* table = Receivers();
  uint32_t layout = layout_;
  uint32_t entry = table->RunBegin(kRun);
  for (;;) {
    // A counter is compared and not the table's address, because a new table could be allocated
    // where the freed one was.
    if (layout != layout_) {
      // A handler added or removed components, or changed masks: the table
      // was rebuilt, and the walk knows where in the array to go on.
      table = Receivers();
      layout = layout_;
      // A component added at the end during this broadcast is still reached if it takes part in
      // the event, because its index is not below next_.
      entry = table->FindInRun(kRun, walk.next_);
    }
    if (entry >= table->run_end[kRun]) return;
    // Copied, not referenced: the handler may change the container, which frees the table.
    const Receiver receiver = table->Entries()[entry++];
    walk.Enter(receiver.index);
    if (receiver.handler != nullptr) {
      call(*receiver.handler);
      // The walk lives on this stack and can be asked even after the container is destroyed; no
      // member may be touched before this test.
      if (walk.IsContainerGone() || IsEntityDying(entity)) return;
    }
    // A nested container that left (and perhaps was destroyed) during its own
    // handler gets nothing more.
    if (receiver.nested != nullptr && walk.CurrentRemains()) {
      // A nested container's own handler has run by now, so it hears of an event before its
      // components do.
      receiver.nested->Broadcast<kBit>(entity, call);
      if (walk.IsContainerGone() || IsEntityDying(entity)) return;
    }
  }
}

// Counts the entries first, so that the header and all runs fit in one block, then fills them.
// With two plain components of masks 1 and 3, run 0 holds both and run 1 the second: three entries
// in all, with run_end 2 for run 0 and 3 from there on.
EntityComponentContainer::ReceiverTable* EntityComponentContainer::BuildReceivers() {
  // Only the events some component asks for have runs; a nested container
  // takes part in every event.
  constexpr uint32_t kTypedMask = (1u << kTypedEvents) - 1;
  uint32_t present = 0;
  for (const Slot& slot : components_) present |= slot.is_container ? kTypedMask : slot.mask;
  present &= kTypedMask;
  auto takes_part = [](const Slot& slot, uint32_t run) {
    return slot.is_container != 0 || ((slot.mask >> run) & 1u) != 0;
  };
  uint32_t total = 0;
  for (uint32_t run = 0; run < kTypedEvents; ++run) {
    if ((present >> run) & 1u) {
      for (const Slot& slot : components_) total += takes_part(slot, run) ? 1 : 0;
    }
  }
  auto* table = static_cast<ReceiverTable*>(
      MemAlloc(sizeof(ReceiverTable) + uint64_t{total} * sizeof(Receiver)));
  Receiver* entries = table->Entries();
  uint32_t n = 0;
  for (uint32_t run = 0; run < kTypedEvents; ++run) {
    if ((present >> run) & 1u) {
      for (const Slot& slot : components_) {
        if (!takes_part(slot, run)) continue;
        const bool calls = ((slot.mask >> run) & 1u) != 0;
        // A nested container that does not want the event itself gets a null handler but keeps its
        // entry, so that Broadcast still descends into it.
        entries[n++] = {calls ? static_cast<EntityEventHandler*>(slot.component) : nullptr,
                        slot.is_container ? slot.component->AsContainer() : nullptr,
                        static_cast<uint32_t>(&slot - components_.begin())};
      }
    }
    // Set for events without receivers too; repeating the previous end makes their run empty.
    table->run_end[run] = n;
  }
  receivers_ = table;
  return table;
}

void EntityComponentContainer::InvalidateReceivers() {
  // Raised even when there is no table to free, so that a running broadcast can notice the change.
  ++layout_;
  if (receivers_ == nullptr) return;
  MemFree(receivers_);
  receivers_ = nullptr;
}

// This and the typed handlers below capture their arguments by reference, which holds because
// Broadcast has made all its calls when it returns.
void EntityComponentContainer::OnTouch(Entity* entity, Entity* other, int32_t value) {
  Broadcast<EntityEvents::TOUCH>(entity,
                                 [&](EntityEventHandler& h) { h.OnTouch(entity, other, value); });
}
void EntityComponentContainer::OnInit(Entity* entity) {
  Broadcast<EntityEvents::INIT>(entity, [&](EntityEventHandler& h) { h.OnInit(entity); });
}
void EntityComponentContainer::OnVisible(Entity* entity, int32_t value) {
  Broadcast<EntityEvents::VISIBLE>(entity,
                                   [&](EntityEventHandler& h) { h.OnVisible(entity, value); });
}
void EntityComponentContainer::OnFrame(Entity* entity, float time_slice) {
  Broadcast<EntityEvents::FRAME>(entity,
                                 [&](EntityEventHandler& h) { h.OnFrame(entity, time_slice); });
}
void EntityComponentContainer::OnFixedFrame(Entity* entity, float time_slice) {
  Broadcast<EntityEvents::FIXEDFRAME>(
      entity, [&](EntityEventHandler& h) { h.OnFixedFrame(entity, time_slice); });
}
void EntityComponentContainer::OnPostFrame(Entity* entity, float time_slice) {
  Broadcast<EntityEvents::POSTFRAME>(
      entity, [&](EntityEventHandler& h) { h.OnPostFrame(entity, time_slice); });
}
void EntityComponentContainer::OnPostFixedFrame(Entity* entity, float time_slice) {
  Broadcast<EntityEvents::POSTFIXEDFRAME>(
      entity, [&](EntityEventHandler& h) { h.OnPostFixedFrame(entity, time_slice); });
}
void EntityComponentContainer::OnAnimEvent(Entity* entity, int32_t second, int32_t first) {
  Broadcast<EntityEvents::ANIMEVENT>(
      entity, [&](EntityEventHandler& h) { h.OnAnimEvent(entity, second, first); });
}
void EntityComponentContainer::OnSimulate(Entity* entity, float time_slice) {
  Broadcast<EntityEvents::SIMULATE>(
      entity, [&](EntityEventHandler& h) { h.OnSimulate(entity, time_slice); });
}
void EntityComponentContainer::OnPostSimulate(Entity* entity, float time_slice) {
  Broadcast<EntityEvents::POSTSIMULATE>(
      entity, [&](EntityEventHandler& h) { h.OnPostSimulate(entity, time_slice); });
}
void EntityComponentContainer::OnJointBreak(Entity* entity, void* joint) {
  Broadcast<EntityEvents::JOINTBREAK>(
      entity, [&](EntityEventHandler& h) { h.OnJointBreak(entity, joint); });
}
void EntityComponentContainer::OnPhysicsMove(Entity* entity) {
  Broadcast<EntityEvents::PHYSICSMOVE>(entity,
                                       [&](EntityEventHandler& h) { h.OnPhysicsMove(entity); });
}
void EntityComponentContainer::OnContact(Entity* entity, void* other, intptr_t contact) {
  Broadcast<EntityEvents::CONTACT>(
      entity, [&](EntityEventHandler& h) { h.OnContact(entity, other, contact); });
}
void EntityComponentContainer::OnPhysicsActive(Entity* entity, int32_t active) {
  Broadcast<EntityEvents::PHYSICSACTIVE>(
      entity, [&](EntityEventHandler& h) { h.OnPhysicsActive(entity, active); });
}

void EntityComponentContainer::OnEvent(EntityEvent& event) {
  // Every component, whatever its mask; the walk ends once the entity dies,
  // since a deleted entity's components may already be gone.
  for (ComponentWalk walk(*this); EntityComponent* component = walk.Next();) {
    static_cast<EntityEventHandler*>(component)->OnEvent(event);
    if (IsEntityDying(event.GetEntity())) return;
  }
}

// Caches the results of two virtual calls. A component that later changes its event mask is not
// noticed until ComputeComponentMask makes its slot again.
EntityComponentContainer::Slot EntityComponentContainer::MakeSlot(EntityComponent* component) {
  return {component, component->GetEventMask(), component->AsContainer() != nullptr ? 1u : 0u};
}

void EntityComponentContainer::AddComponent(EntityComponent* component) {
  components_.Push(MakeSlot(component));
  InvalidateReceivers();
}

EntityComponent* EntityComponentContainer::TakeLastComponent() {
  if (components_.Count() == 0) return nullptr;
  EntityComponent* component = components_.Back().component;
  // Only the slot goes: neither OnDetach nor Destroy is called, so the component is left to the
  // caller.
  RemoveSlotAt(components_.Count() - 1);
  return component;
}

// Removes the first slot that holds the component and does nothing when it is not found.
void EntityComponentContainer::RemoveComponent(EntityComponent* component) {
  for (uint32_t i = 0; i < components_.Count(); ++i) {
    if (components_[i].component == component) {
      RemoveSlotAt(i);
      return;
    }
  }
}

EntityComponentIterator EntityComponentContainer::FindComponents(uint64_t type_key) {
  EntityComponentIterator it(this, type_key, 0);
  // The search begins in the array, so this iterator does not visit the fixed slots.
  it.position_ = it.FindArrayMatch(0);
  return it;
}

BaseItem* EntityComponentContainer::FindComponent(uint64_t type_key) {
  for (const Slot& slot : components_) {
    if (slot.component->IsA(type_key)) return slot.component;
  }
  return nullptr;
}

// Refreshes the slots and works down through nested containers, whose wishes join the mask here so
// that events can get to them.
uint32_t EntityComponentContainer::ComputeComponentMask() {
  uint32_t mask = 0;
  for (Slot& slot : components_) {
    slot = MakeSlot(slot.component);
    mask |= slot.mask;
    if (slot.is_container) mask |= slot.component->AsContainer()->ComputeComponentMask();
  }
  component_mask_ = mask;
  InvalidateReceivers();
  // The container's own events are reported to the caller but kept out of component_mask_, which
  // decides only whether its components are called.
  return mask | own_event_mask_;
}

void EntityComponentContainer::ShrinkComponents() {
  // Walks and receiver entries refer to slots by index, so they stay valid if the array moves.
  components_.Reallocate(components_.Count());
}

}  // namespace tsr
