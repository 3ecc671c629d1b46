#pragma once
// A module's debug line tables: source file names and line entries sorted by code offset (the
// byte distance of an instruction from the start of its context's pool).

#include <cstdint>

#include "system/containers/generic_array.h"

namespace tsr {

struct LineEntry {
  uint32_t codeOffset;
  uint16_t line;
  uint16_t fileIndex;
};

struct DebugInfo {
  GenericArray<const char*> fileNames;
  GenericArray<LineEntry> lines;

  // The entry at or before the offset; below the first entry the last index (-1 when empty).
  int32_t FindLineIndex(uint32_t code_offset) const;
  // False for an empty table and for an offset below the first entry; outputs are written only
  // when given.
  bool GetSourceLine(uint32_t code_offset, const char** file_name, int32_t* line) const;
};

}  // namespace tsr
