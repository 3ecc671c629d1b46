/*
 * Declares the variables of the anim-set definition classes and adjusts how templates load and how
 * lines are saved. Each RegisterVariables builds a local table of rows, pairing a name and type
 * with the address of a static index, and hands it to RegisterVariableRows. AnimSetTemplate and
 * AnimSetInstance look variables up by name and type rather than through these indices. A row
 * renamed or retyped here must therefore change there too, or its data is treated as absent.
 */
#include "animation/animset/anim_set_source_classes.h"

#include <cstring>

#include "animation/definitions/definition_rows.h"
#include "reflection/variables/typed_variable.h"
#include "system/containers/quick_sort.h"
#include "system/strings/anim_file_extensions.h"
#include "system/strings/text.h"

namespace tsr {

using anim_rows::Object;
using anim_rows::Objects;
using anim_rows::Row;

namespace {

// Positions in the table GetNameTableEntry reads: the first supplies the range text of
// ParentTemplates, the second that of IkPose. They must follow any reordering of that table.
constexpr int32_t kInstanceExtension = 3;
constexpr int32_t kAnimationExtension = 9;

// An item that is null, no container or without a class counts as having the empty name, so the
// sort can still place it.
const char* GroupName(const SharedItem* item) {
  const auto* group = ItemCast<BaseContainer>(item);
  if (group == nullptr || group->GetClass() == nullptr) return "";
  const uint32_t index = FindTypedVariable(*group, "Name", VariableType::kString);
  return index == BaseClass::kNotFound ? "" : group->GetString(index);
}

}  // namespace

void SortAnimationGroupsByName(uint32_t count, RefPtr<SharedItem>* items) {
  QuickSort(items, count, [](const RefPtr<SharedItem>& a, const RefPtr<SharedItem>& b) {
    return StrICmp(GroupName(a.Get()), GroupName(b.Get()));
  });
}

void AnimSetTemplateSourceClass::RegisterVariables(ClassRegistry* registry,
                                                   const BaseClass* parent) {
  const VariableRow kRows[] = {
      Objects("Groups", nullptr, &groups_index),
      Row(VariableType::kStringArray, "Rbf", "editbox", &rbf_index),
  };
  // The template argument names the direct base class; the classes derived from BaseClass itself
  // leave it out.
  RegisterVariableRows<AnimResourceContainerClass>(*this, registry, parent, kRows,
                                                   &FindObjectClass);
}

void AnimSetTemplateSourceClass::OnObjectLoaded(ContainerSerializeInput& adapter,
                                                BaseContainer* container,
                                                BaseContainer* parent) const {
  // Only an own array is sorted: asking for a writable one would give a template that merely
  // inherits its groups an empty array of its own, hiding every inherited group.
  if (container == nullptr || container->GetAncestor() == nullptr ||
      container->GetClass() != this || container->FindOwnValue(groups_index) == nullptr) {
    return;
  }
  // The check above ensures an own value, so this array belongs to the template and can be sorted
  // in place. A template without an ancestor keeps its stored order; AnimSetTemplate::Build sorts
  // its own entries and does not rely on this.
  auto* groups = container->GetWritableArray<VariableType::kObjectArray>(groups_index);
  SortAnimationGroupsByName(groups->Count(), groups->Data());
}

void AnimSetTemplateSource_AnimationGroupClass::RegisterVariables(ClassRegistry* registry,
                                                                  const BaseClass* parent) {
  // Animations and Columns are separate lists that are multiplied: 3 animations and 2 columns make
  // 6 slots.
  const VariableRow kRows[] = {
      Row(VariableType::kString, "Name", "editbox", &name_index),
      Row(VariableType::kStringArray, "Animations", "editbox", &animations_index),
      Row(VariableType::kStringArray, "Columns", "editbox", &columns_index),
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcWorkspaceRBFClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  VariableRow animations = Row(VariableType::kResourceNameArray, "Animations",
                               "resourcePickerSimple", &animations_index);
  // The range texts must be set before kRows is built, because the table copies the rows.
  animations.range_text = "anm";
  VariableRow model =
      Row(VariableType::kResourceName, "Model", "resourcePickerSimple", &model_index);
  model.range_text = "xob";
  const VariableRow kRows[] = {
      animations,
      model,
      Row(VariableType::kString, "SourceJoint", "editbox", &source_joint_index),
      Row(VariableType::kString, "TargetJoint", "editbox", &target_joint_index),
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSetInstanceSourceClass::RegisterVariables(ClassRegistry* registry,
                                                   const BaseClass* parent) {
  VariableRow parents = Row(VariableType::kResourceNameArray, "ParentTemplates", "searchcombobox",
                            &parent_templates_index);
  parents.range_text = GetNameTableEntry(kInstanceExtension);
  VariableRow ik_pose =
      Row(VariableType::kResourceName, "IkPose", "resourcePickerSimple", &ik_pose_index);
  ik_pose.range_text = GetNameTableEntry(kAnimationExtension);
  VariableRow lines = Objects("Lines", "AnimSetInstanceSource_Line", &lines_index);
  lines.editor_kind = "";
  // RBF is one AnimSetInstanceSourceRBFArray object, whose own RBF variable holds the list of
  // setups. The class names given as text must match the declared classes.
  VariableRow rbf = Object("RBF", "AnimSetInstanceSourceRBFArray", &rbf_index);
  rbf.editor_kind = "";
  const VariableRow kRows[] = {
      Row(VariableType::kResourceName, "Template", "", &template_index),
      parents,
      ik_pose,
      lines,
      rbf,
  };
  RegisterVariableRows<AnimResourceContainerClass>(*this, registry, parent, kRows,
                                                   &FindObjectClass);
}

void AnimSetInstanceSource_LineClass::RegisterVariables(ClassRegistry* registry,
                                                        const BaseClass* parent) {
  // AnimSetInstance::AddLine reads the first three only where they are set and otherwise takes the
  // part from the object name, so a line named walk.fast.run needs only its Resource.
  const VariableRow kRows[] = {
      Row(VariableType::kString, "Group", "editbox", &group_index),
      Row(VariableType::kString, "Column", "editbox", &column_index),
      Row(VariableType::kString, "Animation", "editbox", &animation_index),
      Row(VariableType::kResourceName, "Resource", "resourcePickerSimple", &resource_index),
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

bool AnimSetInstanceSource_LineClass::ShouldWriteVariable(const BaseContainer* container,
                                                          const VariableDecl& decl,
                                                          const void* value) const {
  const char* name = decl.name;
  // The match is case-sensitive, and any other name, a null one included, is written.
  return name == nullptr || (std::strcmp(name, "Group") != 0 && std::strcmp(name, "Column") != 0 &&
                             std::strcmp(name, "Animation") != 0);
}

void AnimSetInstanceSourceRBFArrayClass::RegisterVariables(ClassRegistry* registry,
                                                           const BaseClass* parent) {
  const VariableRow kRows[] = {Objects("RBF", "AnimSrcWorkspaceRBF", &rbf_index)};
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
