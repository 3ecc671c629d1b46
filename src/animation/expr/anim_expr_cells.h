#pragma once
// Reading and writing the machine's 32-bit cells as ints and floats, and the integer arithmetic
// of the language: it wraps, and it never traps.

#include <cstdint>
#include <cstring>

namespace tsr::anim_expr {

inline float AsFloat(uint32_t cell) {
  float value;
  std::memcpy(&value, &cell, sizeof(value));
  return value;
}
inline uint32_t FromFloat(float value) {
  uint32_t cell;
  std::memcpy(&cell, &value, sizeof(cell));
  return cell;
}
inline int32_t AsInt(uint32_t cell) {
  return static_cast<int32_t>(cell);
}
inline uint32_t FromInt(int32_t value) {
  return static_cast<uint32_t>(value);
}

// Truncating division; a zero divisor leaves the dividend, and INT_MIN / -1 (which traps on
// x86) gives INT_MIN, the wrapped result.
inline int32_t DivideWrapped(int32_t a, int32_t b) {
  if (b == 0) return a;
  if (b == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
  return a / b;
}

}  // namespace tsr::anim_expr
