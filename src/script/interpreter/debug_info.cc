#include "script/interpreter/debug_info.h"

#include "script/context/script_context.h"
#include "script/interpreter/script_thread.h"
#include "script/types/funct.h"

namespace tsr {
namespace {

// The entry at or before the offset. An offset below the first entry finds nothing, and the
// tables answer with their last entry then (-1 for an empty table).
int32_t SearchLineEntry(const GenericArray<LineEntry>& lines, uint32_t code_offset) {
  const int32_t count = static_cast<int32_t>(lines.Count());
  int32_t low = 0;
  int32_t high = count - 1;
  while (low <= high) {
    const int32_t middle = (low + high) / 2;
    if (code_offset < lines[middle].codeOffset) {
      high = middle - 1;
    } else if (middle == count - 1 || code_offset < lines[middle + 1].codeOffset) {
      return middle;
    } else {
      low = middle + 1;
    }
  }
  return count - 1;
}

}  // namespace

int32_t DebugInfo::FindLineIndex(uint32_t code_offset) const {
  return SearchLineEntry(lines, code_offset);
}

bool DebugInfo::GetSourceLine(uint32_t code_offset, const char** file_name, int32_t* line) const {
  // Code before the first entry has no line: the last entry's line would name a place the code
  // is not at.
  if (lines.IsEmpty() || code_offset < lines[0].codeOffset) return false;
  const int32_t index = SearchLineEntry(lines, code_offset);
  const LineEntry& entry = lines[index];
  if (file_name != nullptr) {
    // A file index the name table does not cover names no file, like a null name.
    const char* name = entry.fileIndex < fileNames.Count() ? fileNames[entry.fileIndex] : nullptr;
    *file_name = name != nullptr ? name : "";
  }
  if (line != nullptr) *line = entry.line;
  return true;
}

uint32_t ScriptFrame::GetCodeOffset() const {
  if (function == nullptr || function->context == nullptr) return 0;
  const auto start = reinterpret_cast<uintptr_t>(function->context->pool.GetStart());
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(instructionPointer) - start);
}

int32_t ScriptFrame::GetLineIndex() const {
  if (function == nullptr || function->context == nullptr) return -1;
  const DebugInfo* info = function->context->debugInfo;
  return info != nullptr ? info->FindLineIndex(GetCodeOffset()) : -1;
}

}  // namespace tsr
