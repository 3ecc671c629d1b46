/*
 * Registers the variables of the base node class and of the object that wraps a node for editing.
 * Each row carries the address of a static index, which registration fills so that code can reach
 * the variable without a name lookup. The wrapper also filters what gets written.
 */
#include "animation/definitions/anim_src_node.h"

#include <cstring>

#include "animation/definitions/definition_rows.h"

namespace tsr {

using anim_rows::Object;
using anim_rows::Row;

void AnimSrcNodeClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  VariableRow tags = Row(VariableType::kStringArray, "Tags", "editbox", &tags_index);
  tags.range_text = "MaxSize=4";
  VariableRow group =
      Row(VariableType::kResourceName, "NodeGroup", "searchcombobox", &node_group_index);
  group.description = "Name of parent node group, visual and logical aid.";
  const VariableRow kRows[] = {
      tags,
      Row(VariableType::kVector2, "EditorPos", "", &editor_pos_index),
      group,
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcNodeEditClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  const VariableRow kRows[] = {
      Row(VariableType::kString, "Node Name", "editbox", &node_name_index),
      Object("Node Properties", "AnimSrcNode", &node_properties_index),
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

bool AnimSrcNodeEditClass::ShouldWriteVariable(const BaseContainer* container,
                                               const VariableDecl& decl, const void* value) const {
  // Only the node name is held back. The null test comes first because strcmp needs a real string;
  // a declaration without a name is written.
  return decl.name == nullptr || std::strcmp(decl.name, "Node Name") != 0;
}

}  // namespace tsr
