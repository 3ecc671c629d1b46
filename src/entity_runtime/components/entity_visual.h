#pragma once
// The visual slot of an entity as the runtime sees it. A visual object (EntityVisualObject) makes,
// for one entity, the component that shows it there (EntityVisual), from component data that the
// components of one object may share (EntityVisualData). The component is an entity component of
// its own: the entity keeps it in its visual slot, updates it, asks it for bounds, pivots and
// traces, and destroys it. The visual library implements all three (VObject, VObjectComponent,
// VObjectComponentData).

#include <cstdint>
#include <memory>

#include "entity/resources/resource_object.h"
#include "entity_runtime/components/entity_component.h"
#include "entity_runtime/components/visual_trace.h"
#include "system/core/ref_count.h"
#include "system/math/math_types.h"

namespace tsr {

class Entity;
class EntityVisualObject;

// Counted: the object that made the data and every component made from it hold it.
class EntityVisualData : public RefCountObject {};

// The component in the visual slot. It adds no class of its own to the chain: what implements it
// names its own class under EntityComponent.
class EntityVisual : public EntityComponent {
 public:
  // The classes the runtime tests visual components and objects against.
  static constexpr uint32_t kVObjectComponentHash = ClassHash("VObjectComponent");
  static constexpr uint32_t kMeshObjectComponentHash = ClassHash("MeshObjectComponent");
  static constexpr uint32_t kParticleEffectComponentHash = ClassHash("ParticleEffectComponent");
  static constexpr uint32_t kMeshObjectHash = ClassHash("MeshObject");

  // Called once when the component enters the slot (`origin` null) and at the start of each
  // update pass of the entity.
  virtual void Update(Entity* entity, const Matrix34* origin, bool inner) = 0;
  // Told when the entity's VISIBLE flag changes.
  virtual void SetVisible(bool visible, Entity* entity) = 0;
  using EntityEventHandler::SetVisible;
  // The model-space box of the component (the entity's local-bounds query).
  void GetLocalBounds(Aabb& out) const override = 0;
  // The box around the local box placed by `world`. `flags` is the component's own flags word
  // (GetFlags) as the caller holds it.
  virtual Aabb GetWorldBounds(const Entity* entity, const Matrix34& world,
                              uint32_t flags) const = 0;
  virtual uint32_t GetFlags() const = 0;
  // The model-space transform of pivot `pivot` (a bone hash); false when the component has no
  // such pivot.
  virtual bool GetPivotTransform(const Entity* entity, uint32_t pivot, Matrix34& out) const = 0;
  // Traces the line against the component; on a hit nearer than `hit.fraction`, true with `hit`
  // filled in.
  virtual bool TraceAgainst(const Entity* entity, const VisualTrace& trace, TraceLineResult& hit,
                            uint32_t extra) = 0;

  virtual EntityVisualObject* GetObject() const = 0;
  // The data the component was made from; null when made without data.
  virtual EntityVisualData* GetComponentData() const = 0;
  // The object shown when it is a mesh, else null.
  EntityVisualObject* GetShownMesh() const;
};

// A visual object is a resource. The interface adds no type identity of its own: what implements
// it keeps the class chain of a resource, so it cannot be the target of an ItemCast.
class EntityVisualObject : public ResourceObject {
 public:
  // The component that shows this object on `entity`, made from `data` or, without data, from
  // the object's default data; null when the object has nothing to show.
  virtual std::unique_ptr<EntityVisual> MakeEntityVisual(Entity* entity, EntityVisualData* data,
                                                         uint32_t extra) = 0;

  // Only meshes have bones and triangles; other objects keep these answers.
  //
  // The pivot of the first bone called `name` (its name hash), which children attach to; false
  // when there is no such bone.
  virtual bool FindBonePivot(const char* name, uint32_t& pivot) const { return false; }
  // True when there are triangles to trace against.
  virtual bool CanTrace() const { return false; }
  // The line from `start` to `end` (model space) against the triangles; true when it meets one,
  // with the nearest meeting in `result`. `entity` is the one showing the object, or null.
  virtual bool TraceLine(const Entity* entity, const Vector3& start, const Vector3& end,
                         TraceLineResult& result) const {
    return false;
  }
};

inline EntityVisualObject* EntityVisual::GetShownMesh() const {
  EntityVisualObject* object = GetObject();
  return object != nullptr && object->IsA(kMeshObjectHash) ? object : nullptr;
}

}  // namespace tsr
