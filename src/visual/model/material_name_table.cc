/*
 * A linear search matches name and key together; a match keeps the value stored first, and a null
 * name counts as empty.
 */
#include "visual/model/material_name_table.h"

namespace tsr {

uint32_t MaterialNameTable::FindOrAdd(const char* name, uint32_t key, uint32_t value) {
  const char* text = name != nullptr ? name : "";
  for (uint32_t i = 0; i < count_; ++i) {
    const Entry& entry = (*this)[i];
    if (entry.key == key && entry.name == text) return i;
  }
  Entry entry{text, key, value};
  if (count_ < kInlineEntries) {
    inline_[count_] = std::move(entry);
  } else {
    overflow_.push_back(std::move(entry));
  }
  return count_++;
}

}  // namespace tsr
