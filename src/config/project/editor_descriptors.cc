/*
 * Declares the variables of the editor's documentation and welcome screen files, whose entries are
 * objects of link classes named by text. Each class fills its own static indexes through
 * RegisterConfigVariables.
 */
#include "config/project/editor_descriptors.h"

#include "config/support/config_variable_table.h"

namespace tsr {

void FDDocumentationClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // The element class is found by its registered name, so renaming FDDocumentationLink means
  // changing this row as well.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kObjectArray,
       .name = "Links",
       .editor_kind = "object",
       .object_class = "FDDocumentationLink",
       .index = &links_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

void WelcomeScreenClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // The single logo link and the list share one element class, so a variable added to
  // WelcomeScreenLink appears in both.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kObject,
       .name = "LogoLink",
       .editor_kind = "object",
       .object_class = "WelcomeScreenLink",
       .index = &logo_link_index},
      {.type = VariableType::kString,
       .name = "LogoImagePath",
       .editor_kind = "editbox",
       .index = &logo_image_path_index},
      {.type = VariableType::kObjectArray,
       .name = "Links",
       .editor_kind = "object",
       .object_class = "WelcomeScreenLink",
       .index = &links_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
