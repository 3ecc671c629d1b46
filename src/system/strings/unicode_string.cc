/*
 * Decodes UTF-8 into a temporary UTF-16 buffer and assigns the result from there, so the unit
 * count is known before the string changes.
 */
#include "system/strings/unicode_string.h"

#include <cstring>

#include "system/memory/memory.h"
#include "system/strings/utf.h"

namespace tsr {

void UnicodeString::AssignUtf8(const char* text) {
  uint64_t bytes = text ? std::strlen(text) : 0;
  if (bytes == 0 || bytes + 1 > string_internal::kMaxCapacity) {
    Assign(static_cast<const char16_t*>(nullptr), 0);
    return;
  }
  // A byte never decodes to more than one unit.
  auto* scratch = static_cast<char16_t*>(MemAlloc((bytes + 1) * sizeof(char16_t)));
  // Without a buffer the string keeps its old text.
  if (!scratch) return;
  uint32_t units = Utf8ToUtf16(scratch, text, static_cast<uint32_t>(bytes + 1));
  Assign(scratch, units);
  MemFree(scratch);
}

}  // namespace tsr
