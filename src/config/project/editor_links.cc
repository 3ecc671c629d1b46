/*
 * Declares the link and project list items of the editor's configuration files and builds the
 * caption of a documentation link. Registration fills the static indexes; GetDisplayName later
 * uses key_index to read the key out of a container, so it depends on FDDocumentationLinkClass
 * having been registered.
 */
#include "config/project/editor_links.h"

#include "config/support/config_variable_table.h"
#include "reflection/containers/base_container.h"
#include "system/strings/dyn_string.h"

namespace tsr {

void WelcomeScreenLinkClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kString,
       .name = "LinkText",
       .editor_kind = "editbox",
       .index = &link_text_index},
      {.type = VariableType::kString,
       .name = "LinkURL",
       .editor_kind = "editbox",
       .index = &link_url_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

void FDDocumentationLinkClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // The index stored for "Key" is the one GetDisplayName reads.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kString, .name = "Key", .editor_kind = "editbox", .index = &key_index},
      {.type = VariableType::kString,
       .name = "LinkURL",
       .editor_kind = "editbox",
       .index = &link_url_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// The tests run from left to right and each relies on the one before: the class is asked for its
// kind and variable count only once container and class are known to be non-null.
bool FDDocumentationLinkClass::GetDisplayName(const BaseContainer* container,
                                              DynStringBase& out) const {
  // The index is this class's: a container of another class, or of a class
  // not yet registered, may not hold a variable there at all.
  if (container == nullptr || container->GetClass() == nullptr ||
      !container->GetClass()->IsA(kClassHash) ||
      key_index >= container->GetClass()->GetVariableCount()) {
    return false;
  }
  const char* key = container->GetString(key_index);
  // This test comes before the first write, which is what leaves `out` unchanged on failure.
  if (key == nullptr || key[0] == '\0') return false;
  // Assign replaces what `out` held and the two appends complete it: the key "Intro" gives
  // "FDDocumentationLink (Intro)".
  out.Assign("FDDocumentationLink (");
  out.Append(key);
  out.Append(")");
  return true;
}

void FDProjectListItemClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kString,
       .name = "FilePath",
       .editor_kind = "editbox",
       .index = &file_path_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

void FDProjectListClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // Each element is an FDProjectListItem, which carries just the file path of a project.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kObjectArray,
       .name = "Projects",
       .editor_kind = "object",
       .object_class = "FDProjectListItem",
       .index = &projects_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
