/*
 * Reads a layout's styles file into containers and passes each style entry to the widget class it
 * names, collecting the names that match no styled class for the caller to report.
 */
#include "host/layout_styles.h"

#include <cstdio>
#include <utility>

#include "reflection/containers/base_container.h"
#include "system/io/file_system.h"
#include "system/resources/resource_name.h"
#include "widgets/manager/container_file.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/style/style_definition_classes.h"
#include "widgets/style/styled_widget_class.h"

namespace tsr {

std::vector<std::string> ApplyLayoutStyles(WidgetManager& manager, const ResourceName& file) {
  std::vector<std::string> unknown_kinds;
  GenericArray<RefPtr<BaseContainer>> created;
  ReadContainerFile(file, manager.GetWidgetClasses(), &created, "styles ");
  for (const RefPtr<BaseContainer>& entry : created) {
    // Entries that were not created, have no class or are of another class are skipped without
    // being reported.
    if (!entry || entry->GetClass() == nullptr ||
        !entry->GetClass()->IsA(WSWidgetClass::kClassHash)) {
      continue;
    }
    // An entry named "Button" looks up "ButtonClass"; an unknown kind is reported with the suffix
    // on.
    std::string kind = std::string(entry->GetString(WSWidgetClass::name_index)) + "Class";
    auto* styled =
        ItemCast<StyledWidgetClass>(manager.GetWidgetClasses()->FindByName(kind.c_str()));
    if (styled != nullptr) {
      styled->LoadStyles(entry.Get());
    } else {
      unknown_kinds.push_back(std::move(kind));
    }
  }
  return unknown_kinds;
}

void LoadLayoutStyles(WidgetManager& manager, const std::string& path) {
  FileSystem* files = GetFileSystem();
  // The styles file is optional, so a missing one ends the call without a message.
  if (files == nullptr || !files->Exists(path.c_str(), -1)) return;
  ResourceName name;
  ResourceNameFromTextUnregistered(name, path.c_str());
  for (const std::string& kind : ApplyLayoutStyles(manager, name)) {
    std::fprintf(stderr, "no styled widget class %s\n", kind.c_str());
  }
}

}  // namespace tsr
