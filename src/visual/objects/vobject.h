#pragma once
// VObject: a visual object resource. It keeps what every visual resource shares: the bounds,
// the material slot names its geometry refers to, the per-LOD thresholds and the table of
// component data records (entry 0 its own materials, others made for material overrides and
// shared by every entity that asks for the same ones). Meshes derive from it. It is what an
// entity's visual slot shows: its components are the entity's visuals.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "entity/resources/resource_object.h"
#include "entity_runtime/components/entity_visual.h"
#include "entity_runtime/entities/entity.h"
#include "system/core/ref_count.h"
#include "system/math/math_types.h"
#include "visual/objects/vobject_component_data.h"

namespace tsr {

class BaseContainer;
class VObjectComponent;

// Every material name entry carries this flag.
inline constexpr uint32_t kMaterialNameUsed = 0x800;

class VObject : public EntityVisualObject {
  // The entity runtime's interface adds no class of its own to the chain.
  TSR_TYPED_ITEM(VObject, ResourceObject);

 public:
  VObject();
  ~VObject() override;

  // Bounds: empty at construction (min above max).
  void SetBounds(const Aabb& bounds, float radius);
  const Aabb& GetBounds() const { return bounds_; }
  float GetRadius() const { return radius_; }
  float GetMeanHalfExtent() const { return mean_half_extent_; }
  // A sixth of the sum of the box's three extents.
  void ComputeMeanHalfExtent();
  // Zeroes the bounds, the mean half extent and the radius.
  void ResetData() override;

  // The LOD thresholds; false (nothing kept) for more than kMaxVObjectLODs.
  bool SetLODValues(std::span<const int32_t> values);
  uint32_t GetLODValueCount() const { return lod_count_; }
  const int32_t* GetLODValues() const { return lod_values_; }

  uint32_t GetMaterialCount() const { return static_cast<uint32_t>(materials_.size()); }
  // The name text of entry i; null past the end.
  const char* GetMaterialName(uint32_t index) const;
  // The flags of entry i (kMaterialNameUsed among them); 0 past the end.
  uint32_t GetMaterialNameFlags(uint32_t index) const;
  // The index of the entry with that path (compared exactly) and the same flags (with
  // kMaterialNameUsed added); a new entry at the end otherwise. A null path is the empty name.
  uint32_t FindOrAddMaterialName(const char* path, uint32_t flags);

  // Registers `data` in the first free entry (entry 0 first); the table takes no reference.
  void AddComponentData(VObjectComponentData* data);
  // Entry 0, or null.
  VObjectComponentData* GetDefaultComponentData() const;
  // Makes entry 0 when the table has none and the object knows how (a mesh that was not
  // loaded); the loader registers entry 0 itself.
  void EnsureDefaultComponentData() {
    if (GetDefaultComponentData() == nullptr) MakeDefaultComponentData();
  }
  // The shared record for the override list (a name that is not set keeps the object's own
  // material) and, when given, the component's properties: entry 0 for no overrides, else an
  // equal record, else a new one, bound and registered. Null without one.
  RefPtr<VObjectComponentData> GetComponentData(std::span<const ResourceName> overrides,
                                                const BaseContainer* source);
  // A new record of this object for the overrides, not registered.
  virtual RefPtr<VObjectComponentData> CreateComponentData(std::span<const ResourceName> overrides);
  // Asks that level of detail `level` be made ready for drawing with `data` at `distance`
  // (`scale` and `factor` go to the materials' texture streaming); true when it can be drawn
  // now. An object without levels of detail always can.
  virtual bool RequestLOD(uint32_t level, const VObjectComponentData* data, float distance,
                          float scale, float factor) {
    return true;
  }
  // Entries of the table, free ones (null) included.
  uint32_t GetComponentDataCount() const { return static_cast<uint32_t>(components_.size()); }
  const VObjectComponentData* GetComponentDataAt(uint32_t index) const;

  // Frees entry 0 unless a component uses it and detaches every record components still hold,
  // then unloads as any resource.
  void Unload() override;
  // Exchanges the records (each then names its new object), the bounds, the mean half extent,
  // the radius and the material names with `other`.
  void SwapContents(VObject& other);

  // The visual component that shows this object on `entity`, made from `data`, which it keeps;
  // the component holds a count on this object, so the object must be counted (held by a
  // RefPtr) already: null when it is not, or without data. A plain VObjectComponent in the
  // base.
  virtual std::unique_ptr<VObjectComponent> CreateEntityComponent(Entity* entity,
                                                                  RefPtr<VObjectComponentData> data,
                                                                  uint32_t extra);
  // CreateEntityComponent from `data`, which is a VObjectComponentData, or from entry 0.
  std::unique_ptr<EntityVisual> MakeEntityVisual(Entity* entity, EntityVisualData* data,
                                                 uint32_t extra) final;

 protected:
  // Makes entry 0 when an object that was not loaded needs one; the base makes none.
  virtual void MakeDefaultComponentData() {}

 private:
  friend class VObjectComponentData;
  struct MaterialName {
    std::string path;
    uint32_t flags;
  };
  // Takes `data` out of its table entry and forgets its object.
  void ForgetComponentData(VObjectComponentData& data);
  // Empties the table: unused entry 0 is freed, records in use are detached. Returns how many
  // references those records held on this object.
  uint32_t DetachComponentData();

  Aabb bounds_;
  float mean_half_extent_ = 0.0f;
  float radius_ = 0.0f;
  int32_t lod_values_[kMaxVObjectLODs] = {};
  uint8_t lod_count_ = 0;
  std::vector<VObjectComponentData*> components_;
  std::vector<MaterialName> materials_;
};

}  // namespace tsr
