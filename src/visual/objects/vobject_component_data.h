#pragma once
// VObjectComponentData: one combination of a visual object with materials per slot and scaled
// LOD thresholds, shared by every entity that shows the object that way. The object keeps its
// records in a table (entry 0 is its own materials) and hands out counted references through
// VObject::GetComponentData; a record in use holds a reference on its object. When the last
// reference goes, entry 0 stays in the table and any other record leaves it and is freed.
//
//   RefPtr<VObjectComponentData> data = object->GetComponentData(overrides, nullptr);
//   data->AcquireUse(held);   // the first use loads the materials' textures

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "entity_runtime/components/entity_visual.h"
#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"

namespace tsr {

class BaseContainer;
class Material;
class VObject;

// LOD thresholds an object and its data hold.
inline constexpr uint32_t kMaxVObjectLODs = 12;

// Component data flags.
inline constexpr uint32_t kComponentDataDetailMaterial = 0x800000;
inline constexpr uint32_t kComponentDataSortedMaterial = 0x10000;
// The material flags the data flags above are taken from.
inline constexpr uint32_t kMaterialFlagDetail = 0x800000;
inline constexpr uint32_t kMaterialFlagSorted = 0x400000;

class VObjectComponentData : public EntityVisualData {
 public:
  // One slot per material slot of `object`: slot i is overrides[i] when the list reaches it and
  // the name is set, else the name of slot i of the object's entry 0. Unbound until
  // BindMaterials.
  VObjectComponentData(VObject& object, std::span<const ResourceName> overrides);
  ~VObjectComponentData() override;
  VObjectComponentData(const VObjectComponentData&) = delete;
  VObjectComponentData& operator=(const VObjectComponentData&) = delete;

  // The hash of an override list over `slot_count` slots: per slot the id of the override, or
  // of the default data's name of that slot, rotated by the slot's position.
  static uint64_t OverrideHash(std::span<const ResourceName> overrides, uint32_t slot_count,
                               const VObjectComponentData* default_data);

  // Binds every slot to its runtime material through the installed material face. A slot whose
  // material does not load gets the default material named "Dummy_" and its path (found again
  // by later bindings) and an ERROR line naming `object_name`. Always true.
  bool BindMaterials(const char* object_name);
  // Sets overrides[i] to `assigned` for every slot i of `object` named exactly `source_name`,
  // growing the list to the slot count first; true when any slot matched.
  static bool RemapMaterialSlots(const VObject& object, std::vector<ResourceName>& overrides,
                                 const char* source_name, const ResourceName& assigned);

  // Whether `source`'s PixelSizeScale and LODFactors give exactly this record's values; a
  // derived record compares its own values too.
  virtual bool Matches(const BaseContainer& source) const;
  virtual void ReadFromSource(const BaseContainer& source);

  // One use of the materials per component: the first use of the record loads them, the last
  // releases them. `held` is the component's own mark; false when it held a use already.
  bool AcquireUse(bool& held);
  void ReleaseUse(bool& held);
  bool IsInUse() const { return use_count_.load() > 0; }

  VObject* GetObject() const { return object_; }
  int32_t GetTableIndex() const { return table_index_; }
  uint32_t GetSlotCount() const { return static_cast<uint32_t>(slots_.size()); }
  const ResourceName& GetMaterialName(uint32_t slot) const;
  // Null before binding or past the end.
  Material* GetMaterial(uint32_t slot) const;
  uint32_t GetFlags() const { return flags_; }
  float GetPixelSizeScale() const { return pixel_size_scale_; }
  float GetLODThreshold(uint32_t lod) const { return lod < kMaxVObjectLODs ? lods_[lod] : 0.0f; }
  uint64_t GetOverrideHash() const { return override_hash_; }
  // The mesh component data's heightmap biases (trace bias << 8 | bias, each 0 to 255) and the
  // distance of the clutter occluder's clip plane from the pivot.
  uint32_t GetPackedHeightmapBiases() const { return packed_heightmap_biases_; }
  float GetClutterOccluderClipPlane() const { return clutter_occluder_clip_plane_; }

 protected:
  void AddFlags(uint32_t flags) { flags_ |= flags; }
  void SetPackedHeightmapBiases(uint32_t biases) { packed_heightmap_biases_ = biases; }
  void SetClutterOccluderClipPlane(float distance) { clutter_occluder_clip_plane_ = distance; }

 private:
  friend class VObject;

  struct Slot {
    ResourceName name;
    RefPtr<Material> material;
  };

  // A registered record in use holds a reference on its object.
  void OnFirstReference() override;
  void Delete() override;
  // Forgets the object (unloaded or going); the record no longer touches it.
  void Detach();

  VObject* object_;
  int32_t table_index_ = -1;
  std::atomic<int32_t> use_count_{0};
  std::vector<Slot> slots_;
  uint32_t flags_ = 0;
  float pixel_size_scale_ = 1.0f;
  float lods_[kMaxVObjectLODs] = {};
  uint64_t override_hash_ = 0;
  uint32_t packed_heightmap_biases_ = 0;
  float clutter_occluder_clip_plane_ = 1.5f;
};

}  // namespace tsr
