/*
 * Turns a resource path into a font through the file system and the factory. Failures are stored
 * as null too, so a file that appears later is not picked up.
 */
#include "widgets/manager/widget_font_library.h"

#include <memory>
#include <utility>

#include "platform/widget_font.h"
#include "system/io/file_system.h"

namespace tsr {

WidgetFontLibrary::~WidgetFontLibrary() {
  for (auto& [path, font] : fonts_) ReleaseFontReference(font);
}

WidgetFont* WidgetFontLibrary::Find(const ResourceName& name) {
  const char* path = name ? name->path.c_str() : "";
  // Returns before the map is touched: a name asked for without a factory is looked up afresh once
  // one is installed.
  if (*path == '\0' || !factory_) return nullptr;
  auto found = fonts_.find(path);
  if (found != fonts_.end()) return found->second;
  WidgetFont* font = Make(path);
  // This reference belongs to the map; callers get a borrowed pointer.
  AddFontReference(font);
  fonts_.emplace(path, font);
  return font;
}

WidgetFont* WidgetFontLibrary::Make(const char* path) {
  FileSystem* files = GetFileSystem();
  if (files == nullptr) return nullptr;
  std::unique_ptr<FileSystemFile> file = files->OpenByPath(path, kFileModeRead, 0);
  if (file == nullptr) return nullptr;
  const uint32_t size = file->Size();
  if (size == 0 || size > kMaxFontFileBytes) return nullptr;
  std::vector<uint8_t> bytes(size);
  if (file->Read(bytes.data(), size) != size) return nullptr;
  return factory_(std::move(bytes));
}

}  // namespace tsr
