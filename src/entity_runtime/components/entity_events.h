#pragma once
// The entity events: one bit each (the values of the script enum "EntityEvent"),
// the typed payload each carries, and the EntityEvent item that one delivery
// hands to generic handlers and to the script context's observer.

#include <cstdint>

#include "system/core/base_item.h"

namespace tsr {

class Entity;

struct EntityEvents {
  static constexpr uint32_t TOUCH = 0x1;
  static constexpr uint32_t INIT = 0x2;
  static constexpr uint32_t VISIBLE = 0x4;
  static constexpr uint32_t FRAME = 0x8;
  static constexpr uint32_t POSTFRAME = 0x10;
  static constexpr uint32_t ANIMEVENT = 0x20;
  static constexpr uint32_t SIMULATE = 0x40;
  static constexpr uint32_t POSTSIMULATE = 0x80;
  static constexpr uint32_t JOINTBREAK = 0x100;
  static constexpr uint32_t PHYSICSMOVE = 0x200;
  static constexpr uint32_t CONTACT = 0x400;
  static constexpr uint32_t PHYSICSACTIVE = 0x800;
  static constexpr uint32_t FIXEDFRAME = 0x1000;
  static constexpr uint32_t POSTFIXEDFRAME = 0x2000;
  static constexpr uint32_t USER3 = 0x4000;
  static constexpr uint32_t USER4 = 0x8000;
  static constexpr uint32_t USER5 = 0x10000;
  // Not an event: kept in the own mask when the entity is deleted.
  static constexpr uint32_t DISABLED = 0x80000000;
  static constexpr uint32_t ALL = 0x7FFFFFFF;
  // The bits that need the world's per-frame processing.
  static constexpr uint32_t kPerFrame = FRAME | POSTFRAME | FIXEDFRAME | POSTFIXEDFRAME;
};

// The values of one delivery, in one record so that dispatch stays one path.
// Each typed payload below fills the fields its event uses.
struct EntityEventArgs {
  Entity* other = nullptr;     // TOUCH
  int32_t value = 0;           // TOUCH, VISIBLE, PHYSICSACTIVE; ANIMEVENT's first
  int32_t second = 0;          // ANIMEVENT's second
  double time_slice = 0.0;     // the frame and simulation events
  void* pointer = nullptr;     // JOINTBREAK's joint, CONTACT's other
  intptr_t contact = 0;        // CONTACT
  const void* data = nullptr;  // the free events
};

struct TouchEvent {
  static constexpr uint32_t kEvent = EntityEvents::TOUCH;
  Entity* other;
  int32_t value;
  EntityEventArgs Args() const { return {.other = other, .value = value}; }
};
struct InitEvent {
  static constexpr uint32_t kEvent = EntityEvents::INIT;
  EntityEventArgs Args() const { return {}; }
};
struct VisibleEvent {
  static constexpr uint32_t kEvent = EntityEvents::VISIBLE;
  int32_t value;
  EntityEventArgs Args() const { return {.value = value}; }
};
// FRAME, POSTFRAME, SIMULATE, POSTSIMULATE, FIXEDFRAME, POSTFIXEDFRAME: one time
// slice, handed on to the handlers as a float.
template <uint32_t kBit>
struct TimeSliceEvent {
  static constexpr uint32_t kEvent = kBit;
  double time_slice;
  EntityEventArgs Args() const { return {.time_slice = time_slice}; }
};
using FrameEvent = TimeSliceEvent<EntityEvents::FRAME>;
using PostFrameEvent = TimeSliceEvent<EntityEvents::POSTFRAME>;
using SimulateEvent = TimeSliceEvent<EntityEvents::SIMULATE>;
using PostSimulateEvent = TimeSliceEvent<EntityEvents::POSTSIMULATE>;
using FixedFrameEvent = TimeSliceEvent<EntityEvents::FIXEDFRAME>;
using PostFixedFrameEvent = TimeSliceEvent<EntityEvents::POSTFIXEDFRAME>;
// The handler receives the two values swapped: OnAnimEvent(entity, second, first).
struct AnimEvent {
  static constexpr uint32_t kEvent = EntityEvents::ANIMEVENT;
  int32_t first;
  int32_t second;
  EntityEventArgs Args() const { return {.value = first, .second = second}; }
};
struct JointBreakEvent {
  static constexpr uint32_t kEvent = EntityEvents::JOINTBREAK;
  void* joint;
  EntityEventArgs Args() const { return {.pointer = joint}; }
};
struct PhysicsMoveEvent {
  static constexpr uint32_t kEvent = EntityEvents::PHYSICSMOVE;
  EntityEventArgs Args() const { return {}; }
};
struct ContactEvent {
  static constexpr uint32_t kEvent = EntityEvents::CONTACT;
  void* other;
  intptr_t contact;
  EntityEventArgs Args() const { return {.pointer = other, .contact = contact}; }
};
struct PhysicsActiveEvent {
  static constexpr uint32_t kEvent = EntityEvents::PHYSICSACTIVE;
  int32_t active;
  EntityEventArgs Args() const { return {.value = active}; }
};

// One delivery of an event, made on the stack. Generic handlers (OnEvent) get
// it; `args` holds the values sent with it.
class EntityEvent : public Event {
  TSR_TYPED_ITEM(EntityEvent, Event);

 public:
  EntityEvent(Entity* entity, uint32_t value, const EntityEventArgs* args)
      : entity_(entity), value_(value), args_(args) {}

  Entity* GetEntity() const { return entity_; }
  uint32_t GetValue() const { return value_; }
  const EntityEventArgs& GetArgs() const { return *args_; }

 private:
  Entity* entity_;
  uint32_t value_;
  const EntityEventArgs* args_;
};

}  // namespace tsr
