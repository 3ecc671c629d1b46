#pragma once
// How much of each source channel goes into each destination channel of a send: D rows of S
// coefficients, the coefficient from source s to destination d at index d * S + s. The packed
// word keeps S in bits 0-5, D in bits 6-11 and, in bit 12, whether the block holds two
// matrices.

#include <cstdint>
#include <memory>

namespace tsr {

class ChannelMatrix {
 public:
  static constexpr uint32_t kMaxChannels = 63;
  static constexpr uint32_t kDoubleBlockBit = 1u << 12;

  ChannelMatrix() = default;
  ChannelMatrix(ChannelMatrix&& other) noexcept;
  ChannelMatrix& operator=(ChannelMatrix&& other) noexcept;

  // S * D coefficients, the default matrix.
  static ChannelMatrix Create(uint32_t sources, uint32_t destinations);
  // A copy of `data` (S * D floats), or the default matrix when data is null.
  static ChannelMatrix Create(const float* data, uint32_t sources, uint32_t destinations);
  // down[s] * up[d]: the sources folded to mono and spread again.
  static ChannelMatrix MonoCollapsed(uint32_t sources, uint32_t destinations);

  // Zeroes the coefficients and fills the default layout for (S, D); then sums them.
  void BuildDefault();
  // Zeroes the whole block (both matrices when bit 12 is set) and builds the default.
  void Reset();
  // c += (target - c) * t for every coefficient, when both have the same S and D and S * D > 0.
  void Blend(const ChannelMatrix& target, float t);

  uint32_t sources() const { return packed_ & 0x3F; }
  uint32_t destinations() const { return (packed_ >> 6) & 0x3F; }
  uint32_t packed() const { return packed_; }
  float sum() const { return sum_; }
  const float* coefficients() const { return coefficients_.get(); }
  float* coefficients() { return coefficients_.get(); }
  float at(uint32_t index) const { return coefficients_[index]; }
  uint32_t size() const { return sources() * destinations(); }

 private:
  void SetDimensions(uint32_t sources, uint32_t destinations);

  std::unique_ptr<float[]> coefficients_;
  float sum_ = 0.0f;
  uint32_t packed_ = 0;
};

}  // namespace tsr
