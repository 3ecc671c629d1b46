#include "script/containers/script_hash_map.h"

#include "system/memory/memory.h"

namespace tsr {

// Placeholder until the map operations land: nothing inserts into a map yet, so no slot is
// ever used and only the block (if any) is freed.
void DestroyScriptHashMap(ScriptHashMap* map, ElementForm /*key*/, ElementForm /*value*/) {
  MemFree(map->slots);
  *map = {};
}

}  // namespace tsr
