#pragma once
// Entity: the scene object of a world. So far only its flags word: the bits
// every part of the engine tests, the script checks among them.

#include <cstdint>

namespace tsr {

class Entity {
 public:
  // The public bits carry the names of the script enum "EntityFlags".
  static constexpr uint32_t VISIBLE = 0x1;
  static constexpr uint32_t TRACEABLE = 0x2;
  static constexpr uint32_t NO_LINK = 0x20;
  static constexpr uint32_t FEATURE = 0x40;
  static constexpr uint32_t SET_RENDERED = 0x80;
  static constexpr uint32_t ACTIVE = 0x200;
  static constexpr uint32_t STATIC = 0x400;
  static constexpr uint32_t USER1 = 0x2000;
  static constexpr uint32_t USER2 = 0x4000;
  static constexpr uint32_t USER3 = 0x8000;
  static constexpr uint32_t USER4 = 0x10000;
  static constexpr uint32_t USER5 = 0x20000;
  static constexpr uint32_t NO_TREE = 0x40000;
  static constexpr uint32_t RELATIVE_Y = 0x80000;
  static constexpr uint32_t EDITOR_ONLY = 0x100000;
  static constexpr uint32_t DISABLED = 0x200000;
  static constexpr uint32_t PROXY = 0x400000;
  static constexpr uint32_t UPDATE_LINK = 0x800000;
  // Internal bits.
  static constexpr uint32_t TRANSFORM_CHANGED = 0x800;
  static constexpr uint32_t EVENTS_REGISTERED = 0x2000000;
  static constexpr uint32_t HAS_PROXY_CHILDREN = 0x4000000;
  static constexpr uint32_t SCALED = 0x8000000;
  static constexpr uint32_t BOUNDS_RESET = 0x10000000;
  static constexpr uint32_t TRANSFORM_DIRTY = 0x20000000;
  static constexpr uint32_t DESTROYING = 0x40000000;  // set by the world
  static constexpr uint32_t DELETED = 0x80000000;     // Delete has run

  // A new entity's transform and world link are still to be computed.
  Entity() = default;
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;

  uint32_t GetFlags() const { return flags_; }
  bool IsDeleted() const { return (flags_ & DELETED) != 0; }
  // A dying entity gets no events and sends no notifications.
  bool IsDying() const { return (flags_ & (DESTROYING | DELETED)) != 0; }

 protected:
  uint32_t flags_ = TRANSFORM_DIRTY | UPDATE_LINK;
};

}  // namespace tsr
