#pragma once
// Resource GUIDs: their braced text form ("{" upper-case hex digits "}") and
// the ids of new objects inside a file, as the readers and class descriptors
// name them.

#include <cstdint>

namespace tsr {

// A new object id, never equal to the one returned just before. Seeded once
// from the engine's seed text and the time; not thread-safe.
uint64_t GenerateResourceGuid();

// "{" upper-case hex digits "}": stores the GUID (the last 16 digits count,
// "{}" is 0) and returns the text after the brace; null, *out untouched, for
// anything else (lower-case digits, other characters, no closing brace).
const char* ParseResourceGuid(uint64_t* out_guid, const char* text);
// Writes 16 upper-case hex digits and a NUL into `buffer` (17 bytes).
char* FormatResourceGuid(uint64_t guid, char* buffer);

}  // namespace tsr
