/*
 * Declares the import settings of five parameter classes as tables, one row per variable with its
 * type, name, editor control and description, plus a default and a range where given. Each
 * RegisterVariables hands its table to RegisterVariableRows together with the registry, the parent
 * class and FindObjectClass. Each row also carries the address of an index variable, which ties
 * the row to the name that code uses for it. The tables are function-local statics: they are
 * filled on the first call, and later calls reuse the same rows and addresses.
 */
#include "entity/resources/import_param_classes.h"

#include "reflection/variables/variable_table.h"

namespace tsr {

// Model import settings: level-of-detail removal, volumetric data and the BSP tree. Zero does not
// mean the same in all the volume rows: for VolumeCellSize and VolumeMaxCells it turns volumetric
// information off, for VolumeMinObjectSize it only lifts the size limit. The defaults work
// together: cells of 1.0 m, at most 128 to a side, span 128 m along one axis. The BSP switches all
// default to "0", and they are separate variables: nothing in the table links the export switches
// to GenerateBSP.
void TXOCommonClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // Designated initializers must follow the order in which VariableRow declares its fields, so a
  // new row has to keep the sequence used here. Fields left out, such as range_text on the
  // checkboxes, take the struct's own defaults.
  static const VariableRow kRows[] = {
      {.type = VariableType::kInteger,
       .name = "SkipLods",
       .default_text = "0",
       .editor_kind = "slider",
       .range_text = "0 4 1",
       .description = "Removes specified number of LODs.",
       .index = &skip_lods_index},
      {.type = VariableType::kScalar,
       .name = "VolumeMinObjectSize",
       .default_text = "0.2",
       .editor_kind = "slider",
       .range_text = "0.0 10.0 0.1",
       .description = "Minimal object size in meters. Volumetric information will be generated "
                      "only for objects larger (in any main axis) than this size limit. Use 0 to "
                      "disable limit.",
       .index = &volume_min_object_size_index},
      {.type = VariableType::kScalar,
       .name = "VolumeCellSize",
       .default_text = "1.0",
       .editor_kind = "slider",
       .range_text = "0.0 10.0 0.1",
       .description = "Wanted size of one side of voxel in meters. Use 0 to disable volumetric "
                      "information.",
       .index = &volume_cell_size_index},
      {.type = VariableType::kInteger,
       .name = "VolumeMaxCells",
       .default_text = "128",
       .editor_kind = "slider",
       .range_text = "0 1024 64",
       .description = "Max possible number of voxels (max resolution of any side of voxel "
                      "grid). Use 0 to disable volumetric information.",
       .index = &volume_max_cells_index},
      {.type = VariableType::kBoolean,
       .name = "GenerateBSP",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Generate internal BSP tree.",
       .index = &generate_bsp_index},
      {.type = VariableType::kBoolean,
       .name = "ForceCreatePortals",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Use with caution! Forces creation of portals on non-conforming input "
                      "data by pretending the model is a single room.",
       .index = &force_create_portals_index},
      {.type = VariableType::kBoolean,
       .name = "ExportOpaqueLeaves",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "For diagnostic purposes! Exports opaque (i.e., walls etc.) leaves into "
                      "the final tree, increasing size.",
       .index = &export_opaque_leaves_index},
      {.type = VariableType::kScalar,
       .name = "BspGridCellSize",
       .default_text = "0.125",
       .editor_kind = "slider",
       .range_text = "0.01 1.0 0.01",
       .description = "Size of the grid cell used by the BSP tree to determine solid space.",
       .index = &bsp_grid_cell_size_index},
      {.type = VariableType::kBoolean,
       .name = "ExportBspOccupancyGrid",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "For diagnostic purposes! Exports occupancy grid used for opaqueness "
                      "determination.",
       .index = &export_bsp_occupancy_grid_index},
      {.type = VariableType::kBoolean,
       .name = "ExportBspConnectivity",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "For diagnostic purposes! Exports BSP node connectivity information.",
       .index = &export_bsp_connectivity_index},
      {.type = VariableType::kBoolean,
       .name = "ExportBspGeometry",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "For diagnostic purposes! Exports BSP source geometry.",
       .index = &export_bsp_geometry_index},
  };
  // The call passes no row count and the table has no end marker, so a row can be added without
  // touching this line; it does need an index variable of its own.
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

// The distance is in centimetres, unlike the volume sizes of TXOCommonClass, which are in metres:
// 1000 at the top of this range is 10 m.
void VolumeParamClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // No default text is given here, and the range text has two numbers where the slider rows have
  // three.
  static const VariableRow kRows[] = {
      {.type = VariableType::kScalar,
       .name = "Lerp",
       .editor_kind = "editcombobox",
       .range_text = "0 1000",
       .description = "Lerp distance (cm)",
       .index = &lerp_index},
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

// Three independent switches for a single mesh. The rows set no default text, unlike the
// checkboxes of TXOCommonClass, which spell out "0".
void MeshParamClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const VariableRow kRows[] = {
      {.type = VariableType::kBoolean,
       .name = "Hide",
       .editor_kind = "checkbox",
       .description = "Hidden by default",
       .index = &hide_index},
      {.type = VariableType::kBoolean,
       .name = "NoImport",
       .editor_kind = "checkbox",
       .description = "Don't import",
       .index = &no_import_index},
      {.type = VariableType::kBoolean,
       .name = "NoMerge",
       .editor_kind = "checkbox",
       .description = "Never merge with other meshes",
       .index = &no_merge_index},
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

// Fur settings for a mesh. The two LOD counts are separate: FurLods is for the fur itself,
// FurFinLods for generating the fin meshes, and both start at "0". Material is kept as a string
// holding the material's name, not as an object reference.
void FurParamClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // Both sliders end their range text in 0, where the integer sliders of TXOCommonClass have 1 and
  // 64 in that place.
  static const VariableRow kRows[] = {
      {.type = VariableType::kString,
       .name = "Material",
       .editor_kind = "searchcombobox",
       .description = "Material name",
       .index = &material_index},
      {.type = VariableType::kBoolean,
       .name = "HideBaseMesh",
       .editor_kind = "checkbox",
       .description = "If we should hide base mesh and render only fur",
       .index = &hide_base_mesh_index},
      {.type = VariableType::kInteger,
       .name = "FurLods",
       .default_text = "0",
       .editor_kind = "slider",
       .range_text = "0 10 0",
       .description = "How many mesh LODs should be used for fur",
       .index = &fur_lods_index},
      {.type = VariableType::kInteger,
       .name = "FurFinLods",
       .default_text = "0",
       .editor_kind = "slider",
       .range_text = "0 10 0",
       .description = "How many mesh LODs should be used to generate fur fins meshes.",
       .index = &fur_fin_lods_index},
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

// Settings for deriving a camera channel from an animation: the source channel, a backup channel
// for animations without it, the resulting channel's name, a box that limits movement from the
// head bone, and a smoothing width. Source and target both default to "Camera", so by default the
// result carries the name of the channel it came from.
void TXACameraTrackClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // The two offset rows are opposite corners of one box, written as three numbers separated by
  // spaces. The defaults span 0.4 by 0.2 by 0.4, centred on zero; changing one corner alone moves
  // the centre. SmoothingRange has a range text although its control is an edit box, so a range
  // does not imply a slider.
  static const VariableRow kRows[] = {
      {.type = VariableType::kString,
       .name = "SourceCameraChannel",
       .default_text = "Camera",
       .editor_kind = "editbox",
       .description = "Channel with original camera transforms.",
       .index = &source_camera_channel_index},
      {.type = VariableType::kString,
       .name = "SourceHeadChannel",
       .default_text = "Head",
       .editor_kind = "editbox",
       .description = "Backup channel (usually parent channel) if the camera is not present in "
                      "the animation.",
       .index = &source_head_channel_index},
      {.type = VariableType::kString,
       .name = "TargetCameraChannel",
       .default_text = "Camera",
       .editor_kind = "editbox",
       .description = "Name of resulting channel.",
       .index = &target_camera_channel_index},
      {.type = VariableType::kVector3,
       .name = "CameraOffsetMin",
       .default_text = "-0.2 -0.1 -0.2",
       .editor_kind = "editbox",
       .description = "Boundary restricting camera movement from head bone, lower bound of "
                      "local AABB.",
       .index = &camera_offset_min_index},
      {.type = VariableType::kVector3,
       .name = "CameraOffsetMax",
       .default_text = "0.2 0.1 0.2",
       .editor_kind = "editbox",
       .description = "Boundary restricting camera movement from head bone, upper bound of "
                      "local AABB.",
       .index = &camera_offset_max_index},
      {.type = VariableType::kScalar,
       .name = "SmoothingRange",
       .default_text = "0.3",
       .editor_kind = "editbox",
       .range_text = "0 2 0.01",
       .description = "Width of smoothing filter in meters.",
       .index = &smoothing_range_index},
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
