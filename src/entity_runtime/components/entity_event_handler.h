#pragma once
// EntityEventHandler: what components and component containers answer. One
// operation per event bit, a generic OnEvent for the rest, the hierarchy and
// component notifications, and the queries the entity answers for its fixed
// components. Every default does nothing.

#include <cstdint>

#include "system/math/math_types.h"

namespace tsr {

class BaseItem;
class Entity;
class EntityComponent;
class EntityEvent;
class SharedItem;
struct Aabb;

class EntityEventHandler {
 public:
  virtual ~EntityEventHandler() = default;

  virtual void OnTouch(Entity* entity, Entity* other, int32_t value) {}
  virtual void OnInit(Entity* entity) {}
  virtual void OnVisible(Entity* entity, int32_t value) {}
  virtual void OnFrame(Entity* entity, float time_slice) {}
  virtual void OnFixedFrame(Entity* entity, float time_slice) {}
  virtual void OnPostFrame(Entity* entity, float time_slice) {}
  virtual void OnPostFixedFrame(Entity* entity, float time_slice) {}
  virtual void OnAnimEvent(Entity* entity, int32_t second, int32_t first) {}
  virtual void OnSimulate(Entity* entity, float time_slice) {}
  virtual void OnPostSimulate(Entity* entity, float time_slice) {}
  virtual void OnJointBreak(Entity* entity, void* joint) {}
  virtual void OnPhysicsMove(Entity* entity) {}
  virtual void OnContact(Entity* entity, void* other, intptr_t contact) {}
  virtual void OnPhysicsActive(Entity* entity, int32_t active) {}
  // Every event without an operation of its own (USER3 to USER5 and others).
  virtual void OnEvent(EntityEvent& event) {}

  virtual void OnAddedToParent(Entity* entity, Entity* parent) {}
  virtual void OnRemovedFromParent(Entity* entity, Entity* parent) {}
  virtual void OnChildAdded(Entity* entity, Entity* child) {}
  virtual void OnChildRemoved(Entity* entity, Entity* child) {}

  // `old_component` and `new_component` are the fixed slot's occupants (visual
  // or physics component), either may be null.
  virtual void OnSpecialComponentChanged(Entity* entity, BaseItem* old_component,
                                         BaseItem* new_component) {}
  virtual void SetVisible(bool visible) {}
  virtual void SetTraceable(bool traceable) {}
  virtual void OnLinkAndPhysicsEventsCleared(Entity* entity, uint32_t a, uint32_t b) {}
  virtual void ClearLinkAndPhysicsEvents(uint32_t a, uint32_t b) {}

  virtual bool IsVisible() const { return false; }
  virtual void GetLocalBounds(Aabb& box) const {}
  virtual bool IsDynamic() const { return true; }
  // The attach frame of children: the given transform in the base.
  virtual Matrix34 GetAttachTransform(const Matrix34& transform) const { return transform; }
  // Traces start to end against the visual mesh. `tested` tells whether a mesh
  // was traced; on a hit the distance and the surface (the physics surface
  // properties; null when unknown) are written.
  virtual bool TraceVisualMesh(const Vector3& start, const Vector3& end, bool& tested,
                               float& distance, const SharedItem*& surface) {
    return false;
  }
};

}  // namespace tsr
