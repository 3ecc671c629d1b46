#pragma once
// The one way a float from outside (a file, a packet, a script, an expression) becomes an
// integer. A plain cast of NaN or of a value past the integer's range is undefined behaviour and
// gives whatever the machine gives; this truncates toward zero, saturates at the type's bounds and
// reads NaN as 0.
//
//   uint16_t weight = SaturatingCast<uint16_t>(blend * 65535.0f);

#include <cmath>
#include <concepts>
#include <limits>

namespace tsr {

template <std::integral Int, std::floating_point Float>
constexpr Int SaturatingCast(Float value) {
  using Limits = std::numeric_limits<Int>;
  if (value != value) return 0;
  // Both bounds are powers of two (or zero), so they are exact in any floating type; the upper
  // one is the first value past the range.
  constexpr Float kLowest = static_cast<Float>(Limits::lowest());
  constexpr Float kPastMax = static_cast<Float>(Limits::max() / 2 + 1) * Float{2};
  if (value >= kPastMax) return Limits::max();
  if (value <= kLowest) return Limits::lowest();
  if constexpr (!std::is_signed_v<Int>) {
    // (-1, 0) truncates to 0 and is inside the range.
    if (value <= Float{-1}) return 0;
  }
  return static_cast<Int>(value);
}

// The same after rounding to the nearest integer (halves away from zero).
template <std::integral Int, std::floating_point Float>
Int SaturatingRound(Float value) {
  return SaturatingCast<Int>(std::round(value));
}

}  // namespace tsr
