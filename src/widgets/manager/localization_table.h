#pragma once
// LocalizationTable: the string table of the current language, filled from runtime string table
// containers (parallel "Ids" and "Texts" arrays). Texts are kept as UTF-16, the form the text
// widgets draw.
//
//   table.AddRuntimeTable(runtime_container);
//   const char16_t* text = table.FindText("menu_start");  // id without the leading '#'

#include <cstdint>
#include <string>
#include <string_view>

#include "system/containers/hash_map.h"
#include "system/containers/string_hash_map.h"
#include "system/strings/dyn_string.h"

namespace tsr {

class BaseContainer;

class LocalizationTable {
 public:
  // The NUL-terminated text of the id in the current language, or null.
  const char16_t* FindText(const char* id) const;
  // The same text with its length; null when the id has none.
  const std::u16string* FindEntry(const char* id) const;
  // The same for an id given by its bytes, which need no terminator: a caller that has
  // scanned the id already spares the measuring, and the key compares by length first.
  const std::u16string* FindEntry(std::string_view id) const;
  const DynStringBase& GetLanguageCode() const { return language_code_; }
  void SetLanguageCode(const char* code) { language_code_ = code; }

  // Adds the id/text pairs of a StringTableRuntime container; a later text of an id replaces
  // the earlier one. False when the container is not a runtime string table.
  bool AddRuntimeTable(const BaseContainer* container);
  void Clear();
  uint32_t GetCount() const { return texts_.Count(); }

 private:
  // Ids given by their bytes, with their hash worked out over the known length.
  struct SizedId {
    std::string_view text;
    uint32_t hash;
  };
  struct IdKeyTraits : StringKeyTraits {
    using StringKeyTraits::Equal;
    using StringKeyTraits::Hash;
    static uint32_t Hash(const SizedId& key) { return key.hash; }
    static bool Equal(const DynStringBase& a, const SizedId& b) { return a.sv() == b.text; }
  };

  HashMap<DynStringBase, std::u16string, IdKeyTraits> texts_;
  DynStringBase language_code_;
};

}  // namespace tsr
