#pragma once
// For chunked and length-prefixed readers: an input that loads must not load again once it is cut
// short, or a truncated file would pass for a shorter valid one. Checks a few cut points (the
// whole prefix walk would make every run quadratic).

#include <cstddef>
#include <cstdint>

namespace tsr::fuzz {

// `load(data, size)` answers whether the reader accepted the input.
template <class Load>
void CheckCutInputsFail(const uint8_t* data, size_t size, Load&& load) {
  if (size == 0 || !load(data, size)) return;
  const size_t cuts[] = {size - 1, size / 2, size / 4, (size * 3) / 4, 1};
  for (size_t cut : cuts) {
    if (cut < size && load(data, cut)) __builtin_trap();
  }
}

}  // namespace tsr::fuzz
