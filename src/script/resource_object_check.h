#pragma once
// The test natives apply to a resource object they receive as a native handle.

#include <cstdint>

namespace tsr {

class BaseResourceObject;

// True for null, and for a live object whose type is the class of the key. A released object
// (its count is zero) is reported with the script stack and fails.
bool CheckResourceObjectAlive(const BaseResourceObject* object, uint64_t class_key);

}  // namespace tsr
