#pragma once
// Storage of a script map instance: an open-addressing hash table of key-value slots.

#include <cstdint>

#include "script/containers/element_forms.h"

namespace tsr {

struct ScriptHashMap {
  void* slots;
  uint32_t capacity;
  uint32_t tombstones;
  uint32_t count;
};

// Releases every used slot's key and value by their forms and frees the block.
void DestroyScriptHashMap(ScriptHashMap* map, ElementForm key, ElementForm value);

}  // namespace tsr
