/*
 * Describes the user's render quality choices as descriptor classes built on
 * ModuleUserSettingsClass. Registration gives each variable a position, and the static fields keep
 * these positions, so one copy of an index serves the whole program and not a single descriptor
 * object. The fields start at kNotFound, so code that uses them to reach a value has to run after
 * registration. OverallSettingPresetClass takes another path to four of these classes: it finds
 * them by class hash, looks up variables by name and copies the declarations into a preset.
 */
#pragma once
// The user's render quality settings, one per-user module settings class per
// renderer part: material filtering (MaterialSystemUserSettingsClass), water
// pool detail (WaterPoolMaterialSettingsClass), the post-process switch
// (PostprocessUserSettingsClass), the clustered lighting grid and probes
// (ClusteredTilingUserSettingsClass), grass and generated terrain materials
// (GrassMaterialSettingsClass, TerrainGenMaterialSettingsClass) and the object
// draw distance (GraphicsQualitySettingsClass). The overall setting presets
// read and write their values through the indexes kept here.

#include <cstdint>

#include "config/support/module_settings.h"
#include "system/core/base_item.h"

namespace tsr {

class MaterialSystemUserSettingsClass : public ModuleUserSettingsClass {
  TSR_TYPED_ITEM(MaterialSystemUserSettingsClass, ModuleUserSettingsClass);

 public:
  using ModuleUserSettingsClass::ModuleUserSettingsClass;

  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // The overall preset asks this class for "TextureFilter" by text, so that variable name has to
  // change in both places together. The preset's table has no row for the second index.
  inline static uint32_t texture_filter_index = BaseClass::kNotFound;
  inline static uint32_t max_aniso_index = BaseClass::kNotFound;
};

class WaterPoolMaterialSettingsClass : public ModuleUserSettingsClass {
  TSR_TYPED_ITEM(WaterPoolMaterialSettingsClass, ModuleUserSettingsClass);

 public:
  using ModuleUserSettingsClass::ModuleUserSettingsClass;

  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t detail_index = BaseClass::kNotFound;
};

class PostprocessUserSettingsClass : public ModuleUserSettingsClass {
  TSR_TYPED_ITEM(PostprocessUserSettingsClass, ModuleUserSettingsClass);

 public:
  using ModuleUserSettingsClass::ModuleUserSettingsClass;

  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t postprocess_index = BaseClass::kNotFound;
};

class ClusteredTilingUserSettingsClass : public ModuleUserSettingsClass {
  TSR_TYPED_ITEM(ClusteredTilingUserSettingsClass, ModuleUserSettingsClass);

 public:
  using ModuleUserSettingsClass::ModuleUserSettingsClass;

  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // The registered index of each variable, kNotFound before registration.
  struct VariableIndexes {
    uint32_t clusters_x = kNotFound;
    uint32_t clusters_y = kNotFound;
    uint32_t clusters_z = kNotFound;
    uint32_t reflection_texture_size = kNotFound;
    uint32_t diffuse_texture_size = kNotFound;
    uint32_t cluster_far_plane = kNotFound;
    uint32_t cluster_near_plane = kNotFound;
    uint32_t probe_max_distance = kNotFound;
    uint32_t probe_priority_distance = kNotFound;
  };
  // Declared without inline, unlike the index fields of the other classes, and so needs one
  // definition in a source file. The struct's default member initializers can't be used until the
  // enclosing class is complete, which rules out an inline definition at this point.
  static VariableIndexes variable_index;
};

class GrassMaterialSettingsClass : public ModuleUserSettingsClass {
  TSR_TYPED_ITEM(GrassMaterialSettingsClass, ModuleUserSettingsClass);

 public:
  using ModuleUserSettingsClass::ModuleUserSettingsClass;

  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // The preset links the three grass variables as separate rows, in the order Distance, Lod,
  // Quality.
  inline static uint32_t distance_index = BaseClass::kNotFound;
  inline static uint32_t lod_index = BaseClass::kNotFound;
  inline static uint32_t quality_index = BaseClass::kNotFound;
};

class TerrainGenMaterialSettingsClass : public ModuleUserSettingsClass {
  TSR_TYPED_ITEM(TerrainGenMaterialSettingsClass, ModuleUserSettingsClass);

 public:
  using ModuleUserSettingsClass::ModuleUserSettingsClass;

  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // Of this class the preset copies just "Detail"; the other three indexes have no row in its
  // table.
  inline static uint32_t detail_index = BaseClass::kNotFound;
  inline static uint32_t soft_alpha_index = BaseClass::kNotFound;
  inline static uint32_t detail_distance_index = BaseClass::kNotFound;
  inline static uint32_t geometry_level_index = BaseClass::kNotFound;
};

class GraphicsQualitySettingsClass : public ModuleUserSettingsClass {
  TSR_TYPED_ITEM(GraphicsQualitySettingsClass, ModuleUserSettingsClass);

 public:
  using ModuleUserSettingsClass::ModuleUserSettingsClass;

  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // Linked into the preset under the name "ObjectDrawDistanceScale". If registration used another
  // name, the lookup would fail and the preset would lack this variable.
  inline static uint32_t object_draw_distance_scale_index = BaseClass::kNotFound;
};

}  // namespace tsr
