#pragma once
// WidgetFontLibrary: the fonts the widget manager hands out by resource name. A font resource is
// a TrueType or OpenType file read through the engine's file system; the factory the host
// installs turns its bytes into a font. Each name is read and made once: the answer, a font or
// none, is kept (with one reference) until the library goes.
//
//   library.SetFactory([&](std::vector<uint8_t> bytes) { return MakeFont(std::move(bytes)); });
//   WidgetFont* font = library.Find(name);  // null for a missing or non-font file

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "system/resources/resource_name.h"

namespace tsr {

class WidgetFont;

class WidgetFontLibrary {
 public:
  // Font files above this size are not read: the largest CJK fonts stay well below it.
  static constexpr uint32_t kMaxFontFileBytes = 64u << 20;

  // A new font (not yet counted) of the file's bytes, or null when they are no font.
  using Factory = std::function<WidgetFont*(std::vector<uint8_t> bytes)>;

  WidgetFontLibrary() = default;
  ~WidgetFontLibrary();
  WidgetFontLibrary(const WidgetFontLibrary&) = delete;
  WidgetFontLibrary& operator=(const WidgetFontLibrary&) = delete;

  // Fonts made before keep their answers.
  void SetFactory(Factory factory) { factory_ = std::move(factory); }
  // Null without a factory, without a file system, or for a missing, empty, oversized or
  // non-font file.
  WidgetFont* Find(const ResourceName& name);

 private:
  WidgetFont* Make(const char* path);

  Factory factory_;
  std::unordered_map<std::string, WidgetFont*> fonts_;
};

}  // namespace tsr
