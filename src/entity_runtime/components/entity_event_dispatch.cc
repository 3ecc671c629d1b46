/*
 * Sends events to an entity's handlers and keeps the masks that decide which events it wants. A
 * send passes the mask test in SendEventArgs, then DispatchEvent turns the event into one handler
 * call and tells the observer. DispatchTimeSlice does the same for time-slice events, without the
 * mask test and, when nobody observes, without the argument record. Changes to the own mask go
 * through OnEventMaskChanged, which brings physics and the world's per-frame registration into
 * line.
 */
#include "entity_runtime/components/entity_physics.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/world/entity_world.h"
#include "script/context/entity_event_observer.h"

namespace tsr {

int Entity::SendEvent(uint32_t event, const void* data) {
  EntityEventArgs args;
  args.data = data;
  return SendEventArgs(event, args);
}

// Tests this entity's own and component masks only, so an event wanted just by a child is dropped
// here. The result is 0 whether or not anything was delivered.
int Entity::SendEventArgs(uint32_t event, const EntityEventArgs& args) {
  if ((event & (component_mask_ | own_event_mask_)) == 0) return 0;
  DispatchEvent(event, args);
  return 0;
}

// DispatchTimeSlice takes the time-slice events of typed senders past the
// argument record: a step added here for them belongs there too.
void Entity::DispatchEvent(uint32_t event, const EntityEventArgs& args) {
  if (IsDying()) return;
  EntityEvent item(this, event, &args);
  const float time_slice = static_cast<float>(args.time_slice);
  // A handler that deletes the entity must not pull the components from under
  // the broadcast that called it.
  Hold hold(this);
  // The whole value is compared, so a send carries one bit: FRAME | POSTFRAME (0x18) matches no
  // case and ends up in OnEvent.
  switch (event) {
    case EntityEvents::TOUCH:
      // Returning here also keeps the touch from the observer. A touch without another entity is
      // not tested for deletion.
      if (args.other != nullptr && (IsDeleted() || args.other->IsDeleted())) return;
      OnTouch(this, args.other, args.value);
      break;
    case EntityEvents::INIT:
      OnInit(this);
      break;
    case EntityEvents::VISIBLE:
      OnVisible(this, args.value);
      break;
    case EntityEvents::ANIMEVENT:
      OnAnimEvent(this, args.second, args.value);
      break;
    case EntityEvents::JOINTBREAK:
      OnJointBreak(this, args.pointer);
      break;
    case EntityEvents::PHYSICSMOVE:
      OnPhysicsMove(this);
      break;
    case EntityEvents::CONTACT:
      OnContact(this, args.pointer, args.contact);
      break;
    case EntityEvents::PHYSICSACTIVE:
      OnPhysicsActive(this, args.value);
      break;
    default:
      if (!DeliverTimeSlice(event, time_slice)) OnEvent(item);
      break;
  }
  NotifyEntityEventObserver(item);
}

void Entity::DispatchTimeSlice(uint32_t event, float time_slice) {
  if (IsDying()) return;
  Hold hold(this);
  DeliverTimeSlice(event, time_slice);
  // The record exists only when someone watches the delivered events.
  if (HasEntityEventObserver()) {
    EntityEventArgs args;
    args.time_slice = time_slice;
    EntityEvent item(this, event, &args);
    NotifyEntityEventObserver(item);
  }
}

bool Entity::DeliverTimeSlice(uint32_t event, float time_slice) {
  switch (event) {
    case EntityEvents::FRAME:
      OnFrame(this, time_slice);
      return true;
    case EntityEvents::POSTFRAME:
      OnPostFrame(this, time_slice);
      return true;
    case EntityEvents::SIMULATE:
      OnSimulate(this, time_slice);
      return true;
    case EntityEvents::POSTSIMULATE:
      OnPostSimulate(this, time_slice);
      return true;
    case EntityEvents::FIXEDFRAME:
      OnFixedFrame(this, time_slice);
      return true;
    case EntityEvents::POSTFIXEDFRAME:
      OnPostFixedFrame(this, time_slice);
      return true;
    default:
      return false;
  }
}

uint32_t Entity::SetEventMask(uint32_t bits) {
  const uint32_t old_own = own_event_mask_;
  own_event_mask_ |= bits;
  if (own_event_mask_ != old_own) OnEventMaskChanged(old_own);
  return own_event_mask_;
}

// Returns the bits that were really set: clearing 0x9 from an own mask of 0x18 leaves 0x10 and
// returns 0x8.
uint32_t Entity::ClearEventMask(uint32_t bits) {
  const uint32_t old_own = own_event_mask_;
  own_event_mask_ &= ~bits;
  if (own_event_mask_ == old_own) return 0;
  OnEventMaskChanged(old_own);
  return old_own & bits;
}

// Refreshes children_mask_ through the whole subtree, children before their parent.
// component_mask_ is taken as stored, so it must already be current.
uint32_t Entity::ComputeEventMask() {
  uint32_t children = 0;
  for (Entity* child = first_child_; child != nullptr; child = child->GetNextSibling()) {
    children |= child->ComputeEventMask();
  }
  children_mask_ = children;
  return component_mask_ | own_event_mask_ | children;
}

void Entity::OnEventMaskChanged(uint32_t old_own_mask) {
  // Has to be read before ComputeComponentMask overwrites component_mask_. The own mask has
  // already changed by now, which is why its old value is passed in.
  const uint32_t old_mask = component_mask_ | old_own_mask;
  const uint32_t new_mask = ComputeComponentMask();
  if (physics_ != nullptr && old_mask != new_mask) {
    physics_->UpdateSimulateEvents(this, old_mask, new_mask);
  }
  if (world_ == nullptr) return;
  const uint32_t old_frame = old_mask & EntityEvents::kPerFrame;
  const uint32_t new_frame = new_mask & EntityEvents::kPerFrame;
  if (old_frame == 0 && new_frame != 0) {
    world_->RegisterEntityEvents(this);
  } else if (old_frame != 0 && new_frame == 0 && (flags_.Own() & ACTIVE) == 0) {
    world_->UnregisterEntityEvents(this, false);
  }
  // Going from FRAME (0x8) to FRAME | POSTFRAME (0x18) takes neither branch above, yet the world
  // must still learn of the new bit, and it is told through the root.
  if (old_frame != new_frame) world_->UpdateEntityEventMask(GetRootParent());
}

bool Entity::NeedsFrameEvents() const {
  return (flags_.Own() & ACTIVE) != 0 ||
         ((component_mask_ | own_event_mask_) & EntityEvents::kPerFrame) != 0;
}

bool Entity::SubtreeNeedsFrameEvents() const {
  for (Entity* child = first_child_; child != nullptr; child = child->GetNextSibling()) {
    if (child->NeedsFrameEvents() || child->SubtreeNeedsFrameEvents()) return true;
  }
  return false;
}

// Unlike SubtreeNeedsFrameEvents, this counts the entity itself, and it leaves out `except` with
// everything below it.
bool Entity::SubtreeNeedsFrameEventsExcept(const Entity* except) const {
  if (this == except) return false;
  if (NeedsFrameEvents()) return true;
  for (Entity* child = first_child_; child != nullptr; child = child->GetNextSibling()) {
    if (child->SubtreeNeedsFrameEventsExcept(except)) return true;
  }
  return false;
}

}  // namespace tsr
