/*
 * Gives resource classes their shared variables and their containers. ResourceClass declares its
 * own rows, and FolderResourceClass takes over either a parent's declarations or those of
 * ResourceClass.
 */
#include "entity/resources/resource_classes.h"

#include "entity/resources/meta_data.h"
#include "reflection/variables/variable_table.h"

namespace tsr {
namespace {

// The empty entry closes the list, since the row below passes no count; new options go before it.
// The default text "1" of Present matches the value of "Yes".
const ParmEnumInteger kPresentOptions[] = {
    {"No", 0, "Resource is not present in data nor in resource database"},
    {"Yes", 1, "Resource is present in data and also in resource database"},
    {"RDB_Only", 2, "Resource is not present in data but is still present in resource database"},
    {},
};

}  // namespace

RefPtr<BaseContainer> ResourceClass::CreateContainer(const ResourceName& name) {
  return RefPtr<BaseContainer>(new MetaData(this, name));
}

void ResourceClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const VariableRow kRows[] = {
      {.type = VariableType::kInteger,
       .name = "Present",
       .default_text = "1",
       .editor_kind = "combobox",
       .description = "Whether the resource will be imported and available in data",
       .options = kPresentOptions,
       .category = "General",
       .index = &present_index},
      {.type = VariableType::kStringArray,
       .name = "BuildTags",
       .editor_kind = "editbox",
       .description = "Tags to be used with a process of data build which may define which "
                      "files/folders will be included or excluded to/from data build",
       .category = "General",
       .index = &build_tags_index},
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void FolderResourceClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // The early return keeps Present and BuildTags from being declared on top of what the parent
  // supplied.
  if (parent != nullptr) {
    InheritVariables(parent);
    return;
  }
  // The qualified name bypasses virtual dispatch; a plain RegisterVariables call would come back
  // into this method.
  ResourceClass::RegisterVariables(registry, nullptr);
}

}  // namespace tsr
