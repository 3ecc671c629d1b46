#pragma once
// Ids for new objects inside a file, as the readers and class descriptors
// name them.

#include <cstdint>

namespace tsr {

// A new object id, never equal to the one returned just before. Seeded once
// from the engine's seed text and the time; not thread-safe.
uint64_t GenerateResourceGuid();

}  // namespace tsr
