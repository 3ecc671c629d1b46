/*
 * Describes the workspace definition and its parts as tables of variable rows. Each
 * RegisterVariables builds a local array and passes it to RegisterVariableRows along with
 * FindObjectClass. Parts refer to one another by class name, from the workspace down to single
 * attachment tests, audio projects and IK targets, so a renamed class must be renamed in the row
 * that names it too. Small helpers build the rows that several parts share. An index slot is
 * passed just for the three testing objects and the plane's normal; other rows pass null.
 */
#include "animation/workspace/workspace_classes.h"

#include "animation/definitions/definition_rows.h"
#include "system/strings/anim_file_extensions.h"

namespace tsr {

using anim_rows::Default;
using anim_rows::Object;
using anim_rows::Objects;
using anim_rows::Row;

namespace {

constexpr const char* kPicker = "resourcePickerSimple";

// Builds a resource name row whose range_text holds the file extension. A null extension leaves
// the row without one, as the workspace's own pickers do.
VariableRow Picker(const char* name, const char* extension, uint32_t* index = nullptr) {
  VariableRow row = Row(VariableType::kResourceName, name, kPicker, index);
  row.range_text = extension;
  return row;
}

// Shared by the child preview model and the attachment, IK target and IK plane tests, so a change
// to the name or editor here reaches all four.
VariableRow Enabled() {
  return Row(VariableType::kBoolean, "Enabled", "checkbox", nullptr);
}

// Shared by the attachment, IK target and IK plane tests.
VariableRow BindingName() {
  return Row(VariableType::kString, "BindingName", "editbox", nullptr);
}

// Shared by the IK target and the IK plane, which differ in their last row: a rotation for the
// one, a normal for the other.
VariableRow Position() {
  return Row(VariableType::kVector3, "Position", "editbox", nullptr);
}

}  // namespace

void AnimSrcWorkspaceClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // AnimSetInstances is written out with Row because it is an array of resource names, while
  // Picker makes a row for a single one.
  const VariableRow kRows[] = {
      Picker("AnimSetTemplate", nullptr),
      Row(VariableType::kResourceNameArray, "AnimSetInstances", kPicker, nullptr),
      Picker("AnimGraph", nullptr),
      Objects("PreviewModels", "AnimSrcWorkspacePreviewModel", nullptr),
      Objects("ChildPreviewModels", "AnimSrcWorkspaceChildPreviewModel", nullptr),
      Object("AudioTesting", "AnimSrcWorkspaceAudioTesting", &audio_testing_index),
      Picker("EventTable", nullptr),
      Picker("ExpressionTable", nullptr),
      Picker("SyncTable", nullptr),
      Object("AttachmentTesting", "AnimSrcWorkspaceAttachmentTesting", &attachment_testing_index),
      Object("IkTesting", "AnimSrcWorkspaceIkTesting", &ik_testing_index),
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcWorkspacePreviewModelClass::RegisterVariables(ClassRegistry* registry,
                                                          const BaseClass* parent) {
  // Built apart from the array because Picker fits neither its array type nor its thumbnail
  // editor; the extension must be set before the row is copied into kRows.
  VariableRow hidden =
      Row(VariableType::kResourceNameArray, "HiddenMaterials", "resourcePickerThumbnail", nullptr);
  hidden.range_text = "tmat";
  const VariableRow kRows[] = {Picker("Model", "xob"), hidden};
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcWorkspaceChildPreviewModelClass::RegisterVariables(ClassRegistry* registry,
                                                               const BaseClass* parent) {
  // The workspace's ChildPreviewModels list and the editor's "Child Model Properties" wrapper both
  // name this class, so a row changed here changes in both places.
  const VariableRow kRows[] = {
      Enabled(),
      Picker("Model", "xob"),
      Row(VariableType::kString, "Bone", "searchcombobox", nullptr),
      Row(VariableType::kResourceName, "Parent", "", nullptr),
      Row(VariableType::kString, "ChildBone", "searchcombobox", nullptr),
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcWorkspaceAttachmentTestingClass::RegisterVariables(ClassRegistry* registry,
                                                               const BaseClass* parent) {
  const VariableRow kRows[] = {
      Objects("Attachments", "AnimSrcWorkspaceAttachmentTest", nullptr),
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcWorkspaceAttachmentTestClass::RegisterVariables(ClassRegistry* registry,
                                                            const BaseClass* parent) {
  // Unlike the workspace's own AnimGraph row, the graph picker here carries an extension, as does
  // the one for the instance.
  const VariableRow kRows[] = {
      Enabled(),
      BindingName(),
      Picker("AnimGraph", "agr"),
      Row(VariableType::kString, "AnimGraphNode", "editbox", nullptr),
      Picker("AnimInstance", "asi"),
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcWorkspaceAudioTestingClass::RegisterVariables(ClassRegistry* registry,
                                                          const BaseClass* parent) {
  const VariableRow kRows[] = {
      Objects("AudioProjects", "AnimSrcWorkspaceAudioProject", nullptr),
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcWorkspaceAudioProjectClass::RegisterVariables(ClassRegistry* registry,
                                                          const BaseClass* parent) {
  // The extension comes from a function instead of a literal, so the row is tied to whatever that
  // function returns when the class is registered.
  const VariableRow kRows[] = {Picker("ProjectFile", GetAudioProjectExtension())};
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcWorkspaceIkTestingClass::RegisterVariables(ClassRegistry* registry,
                                                       const BaseClass* parent) {
  const VariableRow kRows[] = {
      Objects("IkTargets", "AnimSrcWorkspaceIkTargetTest", nullptr),
      Objects("IkPlanes", "AnimSrcWorkspaceIkTargetPlaneTest", nullptr),
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcWorkspaceIkTargetTestClass::RegisterVariables(ClassRegistry* registry,
                                                          const BaseClass* parent) {
  const VariableRow kRows[] = {
      Enabled(),
      BindingName(),
      Position(),
      Row(VariableType::kVector3, "Rotation", "editbox", nullptr),
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcWorkspaceIkTargetPlaneTestClass::RegisterVariables(ClassRegistry* registry,
                                                               const BaseClass* parent) {
  const VariableRow kRows[] = {
      Enabled(),
      BindingName(),
      Position(),
      Default(VariableType::kVector3, "Normal", "editbox", "0.0 1.0 0.0", &normal_index),
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
