/*
 * Registers the variables of the graph definition and decides how a graph file is disposed of. The
 * tables form a tree: a graph file holds sheets, and a sheet holds nodes and node groups. The
 * graph itself refers to its graph files by resource name, but holds its control template and
 * debug description as objects.
 */
#include "animation/definitions/graph_classes.h"

#include "animation/definitions/definition_rows.h"
#include "system/resources/resource_manager.h"

namespace tsr {

using anim_rows::Objects;
using anim_rows::Row;

void AnimSrcGraphFile::Destroy() {
  // Without a manager nobody would own the file any more: it goes like any other container.
  if (GetResourceManager() != nullptr) {
    // The manager takes over the object here, so the method must return without also running
    // BaseSource::Destroy on it.
    GetResourceManager()->Release(this, 0);
    return;
  }
  BaseSource::Destroy();
}

void AnimSrcGraphClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // Shared by the rows that hold resource names, single or array. The two object rows get the
  // editor kind "object" from their maker instead.
  constexpr const char* kPicker = "resourcePickerSimple";
  const VariableRow kRows[] = {
      Row(VariableType::kResourceName, "AnimSetTemplate", kPicker, &anim_set_template_index),
      Row(VariableType::kResourceName, "AnimSyncTable", kPicker, &anim_sync_table_index),
      Row(VariableType::kResourceName, "AnimExpressionTable", kPicker,
          &anim_expression_table_index),
      anim_rows::Object("ControlTemplate", "AnimSrcGCT", &control_template_index),
      anim_rows::Object("Debug", "AnimSrcGD", &debug_index),
      Row(VariableType::kResourceNameArray, "GraphFilesResourceNames", kPicker, &graph_files_index),
      Row(VariableType::kResourceName, "DefaultRunNode", kPicker, &default_run_node_index),
  };
  // The base named here must match the one in the header; the sheet and node group classes below
  // derive straight from BaseClass and name none.
  RegisterVariableRows<AnimResourceContainerClass>(*this, registry, parent, kRows,
                                                   &FindObjectClass);
}

void AnimSrcGraphFileClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  const VariableRow kRows[] = {Objects("Sheets", "AnimSrcGraphSheet", &sheets_index)};
  RegisterVariableRows<AnimResourceContainerClass>(*this, registry, parent, kRows,
                                                   &FindObjectClass);
}

void AnimSrcGraphSheetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  const VariableRow kRows[] = {
      Objects("Nodes", "AnimSrcNode", &nodes_index),
      Objects("NodeGroups", "AnimSrcGraphNodeGroup", &node_groups_index),
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcGraphNodeGroupClass::RegisterVariables(ClassRegistry* registry,
                                                   const BaseClass* parent) {
  const VariableRow kRows[] = {
      Row(VariableType::kColor, "EditorColor", "colorPicker", &editor_color_index)};
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcGraphSheetClipboardClass::RegisterVariables(ClassRegistry* registry,
                                                        const BaseClass* parent) {
  // Lists only what the clipboard form adds. Nodes and NodeGroups belong to the sheet class, which
  // is passed as the base below.
  const VariableRow kRows[] = {
      Objects("SmTransitions", "AnimSrcNodeTransition", &sm_transitions_index)};
  RegisterVariableRows<AnimSrcGraphSheetClass>(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
