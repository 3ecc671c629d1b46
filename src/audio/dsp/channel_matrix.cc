/*
 * Builds and mixes the coefficient tables that route source channels to destination channels.
 * Create fixes the dimensions, allocates the block, then copies the caller's data or lets
 * BuildDefault choose a layout: identity for equal counts, Spread for more destinations, Fold for
 * fewer, or a flat fill. The layout helpers write only non-zero entries and rely on BuildDefault
 * having cleared the matrix first.
 */
#include "audio/dsp/channel_matrix.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace tsr {
namespace {

// The square of kC is 0.5, so it halves a channel's power; kH halves the amplitude.
constexpr float kC = 0.70710677f;
constexpr float kH = 0.5f;

// Indices are d * S + s, so the same number means another route when S changes: 5 is source 1 to
// destination 2 with two sources, but source 1 to destination 1 with four. Nothing checks them
// against the size.
void Put(float* m, std::initializer_list<uint32_t> indices, float value) {
  for (uint32_t i : indices) m[i] = value;
}

void Identity(float* m, uint32_t s, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) m[i * (s + 1)] = 1.0f;
}

void Spread(float* m, uint32_t s, uint32_t d) {
  if (s == 1) {
    if (d >= 2 && d <= 5) {
      std::fill(m, m + d, kC);
    } else if (d == 6) {
      Put(m, {0, 1, 2, 4, 5}, 1.0f);
    } else if (d == 8) {
      Put(m, {0, 1, 2, 4, 5}, 1.0f);
      Put(m, {6, 7}, kH);
    }
  } else if (s == 2 || s == 3) {
    if (d == 4) {
      Put(m, {0, 3, 4, 7}, 1.0f);
    } else if (d == 5) {
      Put(m, {0, 3, 6, 9}, 1.0f);
      Put(m, {4, 5}, kC);
    } else if (d == 6) {
      Put(m, {0, 3, 8, 11}, 1.0f);
      Put(m, {4, 5}, kC);
    } else if (d == 8) {
      Put(m, {0, 3, 8, 11}, 1.0f);
      Put(m, {4, 5}, kC);
      Put(m, {12, 15}, kH);
    }
  } else if (s == 4) {
    Put(m, {0, 5}, 1.0f);
    if (d == 5) {
      Put(m, {14, 19}, 1.0f);
    } else {
      // With four sources, 18 is source 2 to destination 4 and 23 is source 3 to destination 5;
      // destinations 2 and 3 stay silent.
      Put(m, {18, 23}, 1.0f);
    }
  } else {
    Identity(m, s, s);
  }
}

void Fold(float* m, uint32_t s, uint32_t d) {
  if (d == 1) {
    if (s == 2 || s == 3) {
      Put(m, {0, 1}, kH);
    } else if (s == 4) {
      Put(m, {0, 1, 2, 3}, kH);
    } else if (s == 5) {
      Put(m, {0, 1}, kC);
      m[2] = 1.0f;
      Put(m, {3, 4}, kH);
    } else if (s >= 6 && s <= 8) {
      Put(m, {0, 1}, kC);
      m[2] = 1.0f;
      Put(m, {4, 5}, kH);
    }
  } else if (d == 2) {
    if (s == 3) {
      Put(m, {0, 4}, 1.0f);
      Put(m, {2, 5}, kC);
    } else if (s == 4) {
      Put(m, {0, 2, 5, 7}, kC);
    } else if (s == 5) {
      Put(m, {0, 6}, 1.0f);
      Put(m, {2, 3, 7, 9}, kC);
    } else if (s >= 6 && s <= 8) {
      Put(m, {0, s + 1}, 1.0f);
      // Source 2 goes to both sides, 4 to the first and 5 to the second. For S = 8 the indices are
      // 2, 4, 10 and 13; sources 3, 6 and 7 are dropped.
      Put(m, {2, 4, s + 2, s + 5}, kC);
    }
  } else if (d == 4) {
    if (s == 5) {
      Put(m, {0, 6, 13, 19}, 1.0f);
    } else if (s >= 6 && s <= 8) {
      Put(m, {0, s + 1, 2 * s + 4, 3 * s + 5}, 1.0f);
    }
  } else if (d != 8) {
    // Eight destinations from more than eight sources have no layout: they stay silent.
    Identity(m, s, d);
  }
}

}  // namespace

ChannelMatrix::ChannelMatrix(ChannelMatrix&& other) noexcept {
  *this = std::move(other);
}

ChannelMatrix& ChannelMatrix::operator=(ChannelMatrix&& other) noexcept {
  if (this == &other) return *this;
  coefficients_ = std::move(other.coefficients_);
  sum_ = other.sum_;
  // Only the dimensions and the double-block bit travel with the block; higher bits stay with each
  // object. Clearing them in the source makes its size() 0, matching its now null block.
  constexpr uint32_t kMoved = 0xFFF | kDoubleBlockBit;
  packed_ = (packed_ & ~kMoved) | (other.packed_ & kMoved);
  other.packed_ &= ~kMoved;
  return *this;
}

// Each count is cut to six bits, so 64 would become 0; Create clamps to 63 beforehand.
void ChannelMatrix::SetDimensions(uint32_t sources, uint32_t destinations) {
  packed_ = (packed_ & ~0xFFFu) | (sources & 0x3F) | ((destinations & 0x3F) << 6);
}

ChannelMatrix ChannelMatrix::Create(uint32_t sources, uint32_t destinations) {
  return Create(nullptr, sources, destinations);
}

ChannelMatrix ChannelMatrix::Create(const float* data, uint32_t sources, uint32_t destinations) {
  ChannelMatrix matrix;
  matrix.SetDimensions(std::min(sources, kMaxChannels), std::min(destinations, kMaxChannels));
  // size() reads the dimensions just set. At least one float is allocated, so an empty matrix
  // still has a non-null block.
  matrix.coefficients_ = std::make_unique<float[]>(std::max(matrix.size(), 1u));
  if (data != nullptr) {
    std::copy_n(data, matrix.size(), matrix.coefficients_.get());
  } else {
    matrix.BuildDefault();
  }
  return matrix;
}

void ChannelMatrix::BuildDefault() {
  const uint32_t s = sources();
  const uint32_t d = destinations();
  float* m = coefficients_.get();
  if (m == nullptr) return;
  std::fill(m, m + s * d, 0.0f);
  if (s == d) {
    Identity(m, s, s);
  } else if (s < d && s <= 8 && d <= 8) {
    Spread(m, s, d);
  } else if (d < s && d <= 8) {
    Fold(m, s, d);
  } else {
    // Reached only when S and D differ and D is above 8. Two sources into ten destinations give 20
    // coefficients of 0.05, which total 1.
    std::fill(m, m + s * d, 1.0f / static_cast<float>(s * d));
  }
  float total = 0.0f;
  for (uint32_t i = 0; i < s * d; ++i) total += m[i];
  sum_ = total;
}

void ChannelMatrix::Reset() {
  if (coefficients_ == nullptr) return;
  // BuildDefault clears just the first S * D floats, so a second matrix in the block must be
  // zeroed here.
  const uint32_t count = (packed_ & kDoubleBlockBit) ? 2 * size() : size();
  std::fill(coefficients_.get(), coefficients_.get() + count, 0.0f);
  BuildDefault();
}

ChannelMatrix ChannelMatrix::MonoCollapsed(uint32_t sources, uint32_t destinations) {
  const ChannelMatrix down = Create(sources, 1);
  const ChannelMatrix up = Create(1, destinations);
  ChannelMatrix matrix = Create(sources, destinations);
  for (uint32_t d = 0; d < matrix.destinations(); ++d) {
    for (uint32_t s = 0; s < matrix.sources(); ++s) {
      // down has one row and up has one column, so s and d index them directly. Two sources to two
      // destinations give 0.5 * 0.7071, about 0.354, everywhere.
      matrix.coefficients_[d * matrix.sources() + s] = down.at(s) * up.at(d);
    }
  }
  return matrix;
}

void ChannelMatrix::Blend(const ChannelMatrix& target, float t) {
  if (sources() != target.sources() || destinations() != target.destinations() || size() == 0) {
    return;
  }
  for (uint32_t i = 0; i < size(); ++i) {
    // Works in place, so repeated calls continue from the blended values: 1 towards 0 with t = 0.5
    // gives 0.5, then 0.25.
    coefficients_[i] += (target.coefficients_[i] - coefficients_[i]) * t;
  }
}

}  // namespace tsr
