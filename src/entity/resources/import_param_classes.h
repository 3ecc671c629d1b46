/*
 * Five reflection descriptors, each deriving straight from BaseClass, pair an override of
 * RegisterVariables with a set of static variable indices. The indices are inline static, so the
 * program holds one copy per class however many descriptor objects exist, and each starts as
 * BaseClass::kNotFound. Code that looks up a parameter by index therefore depends on the index
 * having been set beforehand. The volume, mesh and fur descriptors also choose their own naming
 * kind, while the other two keep the answer of BaseClass.
 */
#pragma once
// The descriptors of import parameters that the resource tools keep beside
// models (TXOCommonClass, MeshParamClass), volumes (VolumeParamClass), fur
// (FurParamClass) and animation camera tracks (TXACameraTrackClass). Each
// differs in how an object read without a name is named.

#include <cstdint>

#include "reflection/classes/base_class.h"
#include "system/core/base_item.h"

namespace tsr {

class TXOCommonClass : public BaseClass {
  TSR_TYPED_ITEM(TXOCommonClass, BaseClass);

 public:
  static constexpr const char* kRegisteredName = "TXOCommonClass";

  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // Holds kNotFound until a real position is stored, so a reader has to rule that value out before
  // using it as an index. The same goes for the indices below.
  inline static uint32_t skip_lods_index = BaseClass::kNotFound;
  inline static uint32_t volume_min_object_size_index = BaseClass::kNotFound;
  inline static uint32_t volume_cell_size_index = BaseClass::kNotFound;
  inline static uint32_t volume_max_cells_index = BaseClass::kNotFound;
  inline static uint32_t generate_bsp_index = BaseClass::kNotFound;
  inline static uint32_t force_create_portals_index = BaseClass::kNotFound;
  inline static uint32_t export_opaque_leaves_index = BaseClass::kNotFound;
  inline static uint32_t bsp_grid_cell_size_index = BaseClass::kNotFound;
  inline static uint32_t export_bsp_occupancy_grid_index = BaseClass::kNotFound;
  inline static uint32_t export_bsp_connectivity_index = BaseClass::kNotFound;
  inline static uint32_t export_bsp_geometry_index = BaseClass::kNotFound;
};

class VolumeParamClass : public BaseClass {
  TSR_TYPED_ITEM(VolumeParamClass, BaseClass);

 public:
  using BaseClass::BaseClass;
  // Answers 1 where FurParamClass answers 0, the kind whose objects stay unnamed. A change here
  // changes how a volume entry read without a name is treated.
  uint32_t GetNamingKind() const override { return 1; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t lerp_index = BaseClass::kNotFound;
};

class MeshParamClass : public BaseClass {
  TSR_TYPED_ITEM(MeshParamClass, BaseClass);

 public:
  using BaseClass::BaseClass;
  // The same kind as VolumeParamClass, so nameless mesh entries follow the same rule as nameless
  // volume entries.
  uint32_t GetNamingKind() const override { return 1; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // A plain integer without synchronisation: storing an index must not overlap with another thread
  // reading it.
  inline static uint32_t hide_index = BaseClass::kNotFound;
  inline static uint32_t no_import_index = BaseClass::kNotFound;
  inline static uint32_t no_merge_index = BaseClass::kNotFound;
};

class FurParamClass : public BaseClass {
  TSR_TYPED_ITEM(FurParamClass, BaseClass);

 public:
  using BaseClass::BaseClass;
  // Fur parameters stay unnamed when read without a name.
  uint32_t GetNamingKind() const override { return 0; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t material_index = BaseClass::kNotFound;
  inline static uint32_t hide_base_mesh_index = BaseClass::kNotFound;
  inline static uint32_t fur_lods_index = BaseClass::kNotFound;
  inline static uint32_t fur_fin_lods_index = BaseClass::kNotFound;
};

class TXACameraTrackClass : public BaseClass {
  TSR_TYPED_ITEM(TXACameraTrackClass, BaseClass);

 public:
  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t source_camera_channel_index = BaseClass::kNotFound;
  inline static uint32_t source_head_channel_index = BaseClass::kNotFound;
  inline static uint32_t target_camera_channel_index = BaseClass::kNotFound;
  // The two limits are separate variables with an index each, so finding one says nothing about
  // the other.
  inline static uint32_t camera_offset_min_index = BaseClass::kNotFound;
  inline static uint32_t camera_offset_max_index = BaseClass::kNotFound;
  inline static uint32_t smoothing_range_index = BaseClass::kNotFound;
};

}  // namespace tsr
