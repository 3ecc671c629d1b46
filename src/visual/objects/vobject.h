#pragma once
// VObject: a visual object resource. It keeps the table of material names its geometry slots
// refer to and the component data (bound materials) made for it; meshes derive from it. It is
// what an entity's visual slot shows: its components are the entity's visuals.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "entity/resources/resource_object.h"
#include "entity/runtime/components/entity_visual.h"
#include "entity/runtime/entities/entity.h"
#include "system/core/ref_count.h"

namespace tsr {

class SharedComponentData;
class VObjectComponent;
class VObjectComponentData;

class VObject : public EntityVisualObject {
  // The entity runtime's interface adds no class of its own to the chain.
  TSR_TYPED_ITEM(VObject, ResourceObject);

 public:
  VObject();
  ~VObject() override;

  uint32_t GetMaterialNameCount() const { return static_cast<uint32_t>(materials_.size()); }
  // The name text of entry i; null past the end.
  const char* GetMaterialName(uint32_t index) const;
  // The flags given with every adding or finding of entry i; 0 past the end.
  uint32_t GetMaterialNameFlags(uint32_t index) const;
  // The index of the entry with that path (compared exactly), added at the end when new; the
  // flags are merged into the entry's. A null path is the empty name.
  uint32_t FindOrAddMaterialName(const char* path, uint32_t flags);

  // The object keeps the data from now on.
  void AddComponentData(std::unique_ptr<VObjectComponentData> data);
  uint32_t GetComponentDataCount() const { return static_cast<uint32_t>(components_.size()); }
  const VObjectComponentData* GetComponentData(uint32_t index) const;

  // The data a new visual component of this object starts from; null when the object needs
  // none (so in the base).
  virtual RefPtr<SharedComponentData> CreateDefaultComponentData();
  // The visual component that shows this object on `entity`, made from `data`, which it keeps;
  // the component holds a count on this object, so the object must be counted (held by a
  // RefPtr) already. Null when the object has no visual component (so in the base).
  virtual std::unique_ptr<VObjectComponent> CreateEntityComponent(Entity* entity,
                                                                  RefPtr<SharedComponentData> data,
                                                                  uint32_t extra);
  // CreateEntityComponent from `data`, which is a SharedComponentData, or from the default data.
  std::unique_ptr<EntityVisual> MakeEntityVisual(Entity* entity, EntityVisualData* data,
                                                 uint32_t extra) final;

 private:
  struct MaterialName {
    std::string path;
    uint32_t flags;
  };
  std::vector<MaterialName> materials_;
  std::vector<std::unique_ptr<VObjectComponentData>> components_;
};

}  // namespace tsr
