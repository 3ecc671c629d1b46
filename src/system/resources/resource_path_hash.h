#pragma once
// The id of a bare resource path: the CRC-64/WE (ECMA-182 polynomial, not
// reflected, all-ones initial value and final XOR) of the path with 'a'-'z'
// upper-cased and each run of '/' or '\\' fed as one '/'. So
// "data\\Models/\\Car.xob" and "DATA/MODELS/CAR.XOB" share an id.

#include <cstddef>
#include <cstdint>

namespace tsr {

// Null and "" give 0 (the CRC of nothing).
uint64_t ResourcePathHash(const char* path);
// The first `length` bytes of `path` (NUL bytes included).
uint64_t ResourcePathHash(const char* path, size_t length);

}  // namespace tsr
