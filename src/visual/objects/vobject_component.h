#pragma once
// VObjectComponent: the visual part of an entity, made by a visual object for one entity from
// the component data it is given. The component keeps a counted hold on its object and on the
// data until Destroy; the entity runtime updates it, tells it about visibility, asks it for
// bounds and pivots and traces lines against it. The base shows nothing: no bounds, no pivots,
// no hits.
//
//   RefPtr<SharedComponentData> data = object->CreateDefaultComponentData();
//   std::unique_ptr<VObjectComponent> visual = object->CreateEntityComponent(entity, data, 0);
//   visual->Update(entity, nullptr, false);
//   ...
//   visual->Destroy();

#include <cstdint>
#include <memory>

#include "system/core/base_item.h"
#include "system/core/ref_count.h"
#include "system/math/math_types.h"
#include "visual/objects/vobject.h"
#include "visual/objects/vobject_component_data.h"

namespace tsr {

class Entity;

// Component data that components share: counted, since the object that made it and every
// component made from it hold it.
class SharedComponentData : public RefCountObject {
 public:
  // Null data stands for an object that needs no per-component data.
  explicit SharedComponentData(std::unique_ptr<VObjectComponentData> data = nullptr)
      : data_(std::move(data)) {}

  VObjectComponentData* Get() const { return data_.get(); }

 private:
  std::unique_ptr<VObjectComponentData> data_;
};

// A line from start to end in the space of the object traced against.
struct VisualTrace {
  Vector3 start;
  Vector3 end;
};

// Where a line met a visual: the fraction of the way from start to end first.
struct TraceLineResult {
  float fraction = 1.0f;
  // The unit normal of the surface hit, facing the start of the line.
  Vector3 normal{0.0f, 0.0f, 0.0f};
  // The surface properties of the hit; visuals leave it to the caller (null).
  const SharedItem* surface = nullptr;
  int32_t geometry = -1;
  int32_t triangle = -1;
};

class VObjectComponent {
 public:
  VObjectComponent(RefPtr<VObject> object, RefPtr<SharedComponentData> data);
  virtual ~VObjectComponent();
  VObjectComponent(const VObjectComponent&) = delete;
  VObjectComponent& operator=(const VObjectComponent&) = delete;

  // Called once when the component is attached (`origin` null) and at the start of each update
  // pass of the entity. The base does nothing.
  virtual void Update(Entity* entity, const Matrix34* origin, bool inner) {}
  // Told when the entity's VISIBLE flag changes.
  virtual void SetVisible(bool visible, Entity* entity) { visible_ = visible; }
  // The model-space box of the visual; the zero box in the base.
  virtual void GetLocalBounds(Aabb& out) const;
  // The box around the local box placed by `world`. `flags` is the component's own flags word
  // (GetFlags) as the caller holds it.
  virtual Aabb GetWorldBounds(const Entity* entity, const Matrix34& world, uint32_t flags) const;
  // The model-space transform of pivot `pivot` (a bone hash); false when the visual has no such
  // pivot, which is always so in the base.
  virtual bool GetPivotTransform(const Entity* entity, uint32_t pivot, Matrix34& out) const {
    return false;
  }
  // Traces the line against the visual; on a hit nearer than `hit.fraction`, true with `hit`
  // filled in. The base is never hit.
  virtual bool TraceAgainst(const Entity* entity, const VisualTrace& trace, TraceLineResult& hit,
                            uint32_t extra) {
    return false;
  }
  // Gives back the holds on the object and the data; the component shows nothing afterwards.
  // Calling it again does nothing.
  virtual void Destroy();

  bool IsVisible() const { return visible_; }
  uint32_t GetFlags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  // Null after Destroy.
  VObject* GetObject() const { return object_.Get(); }
  // The data the component was made from; null after Destroy or when made without data.
  SharedComponentData* GetComponentData() const { return data_.Get(); }

 private:
  RefPtr<VObject> object_;
  RefPtr<SharedComponentData> data_;
  uint32_t flags_ = 0;
  bool visible_ = true;
};

}  // namespace tsr
