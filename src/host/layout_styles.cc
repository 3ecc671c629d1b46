#include "host/layout_styles.h"

#include <cstdio>

#include "reflection/base_container.h"
#include "system/io/file_system.h"
#include "system/resources/resource_name.h"
#include "widgets/manager/container_file.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/style/style_definition_classes.h"
#include "widgets/style/styled_widget_class.h"

namespace tsr {

void LoadLayoutStyles(WidgetManager& manager, const std::string& path) {
  FileSystem* files = GetFileSystem();
  if (files == nullptr || !files->Exists(path.c_str(), -1)) return;
  ResourceName name;
  ResourceNameFromTextUnregistered(name, path.c_str());
  GenericArray<RefPtr<BaseContainer>> created;
  ReadContainerFile(name, manager.GetWidgetClasses(), &created, "styles ");
  for (const RefPtr<BaseContainer>& entry : created) {
    if (!entry || entry->GetClass() == nullptr ||
        !entry->GetClass()->IsA(WSWidgetClass::kClassHash)) {
      continue;
    }
    const std::string kind = std::string(entry->GetString(WSWidgetClass::name_index)) + "Class";
    auto* styled =
        ItemCast<StyledWidgetClass>(manager.GetWidgetClasses()->FindByName(kind.c_str()));
    if (styled != nullptr) {
      styled->LoadStyles(entry.Get());
    } else {
      std::fprintf(stderr, "no styled widget class %s\n", kind.c_str());
    }
  }
}

}  // namespace tsr
