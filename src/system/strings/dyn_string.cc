#include "system/strings/dyn_string.h"

#include <algorithm>
#include <new>
#include <string>

#include "system/memory/memory.h"
#include "system/strings/text.h"
#include "system/strings/utf.h"

namespace tsr {
namespace string_internal {

StringBlockHeader* AllocateHeapBlock(uint32_t capacity, uint32_t char_size) {
  void* block = MemAlloc(sizeof(StringBlockHeader) + uint64_t{capacity} * char_size);
  if (!block) return nullptr;
  return new (block) StringBlockHeader(capacity);
}

void FreeHeapBlock(StringBlockHeader* header) {
  header->~StringBlockHeader();
  MemFree(header);
}

}  // namespace string_internal

double DynStringBase::ToFloat(double fallback) const {
  return TextToDouble(c_str(), fallback);
}

uint32_t DynStringBase::AssignUtf16(const char16_t* text) {
  Assign(static_cast<const char*>(nullptr), 0);  // empties, keeping an own block
  if (!text) return 0;
  // The capacity that appending the units one by one reaches (each growth to
  // max(needed, length + 8)), taken in one step instead of one copy per growth.
  uint64_t capacity = Capacity();
  uint64_t length = 0;
  for (const char16_t* unit = text; *unit; ++unit) {
    uint64_t needed = length + Utf8LengthOfUnit(*unit) + 1;
    if (needed > capacity) capacity = std::max(needed, length + 8);
    length += Utf8LengthOfUnit(*unit);
  }
  if (length == 0) return 0;
  if (capacity > string_internal::kMaxCapacity ||
      !Reserve(static_cast<uint32_t>(capacity), 0, false)) {
    return 0;
  }
  uint64_t written = EncodeUtf8(text, std::char_traits<char16_t>::length(text), raw());
  SetLengthUnchecked(static_cast<uint32_t>(written));
  return Length();
}

void DynStringBase::FromUtf16(const char16_t* text) {
  uint64_t units = text ? std::char_traits<char16_t>::length(text) : 0;
  if (units == 0) {
    Assign(static_cast<const char*>(nullptr), 0);
    return;
  }
  // Four bytes a unit and the NUL, as the scratch size; a unit takes at most three.
  auto* scratch = static_cast<char*>(MemAlloc(units * 4 + 1));
  if (!scratch) return;
  uint64_t bytes = EncodeUtf8(text, units, scratch);
  if (bytes < string_internal::kMaxCapacity) Assign(scratch, static_cast<uint32_t>(bytes));
  MemFree(scratch);
}

DynStringBase& StringAssignCStr(DynStringBase& string, const char* text) {
  string.Assign(text);
  return string;
}

const DynStringBase& GetEmptyString() {
  static const DynStringBase empty;
  return empty;
}

const char* InternName(const char* text) {
  return text;
}

void InternName(const char* text, const char** out) {
  *out = InternName(text);
}

}  // namespace tsr
