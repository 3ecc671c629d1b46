#pragma once
// Plans for power-of-two FFTs built from the kernels of the descriptor tables: the size is
// factored into radix-8 passes (radix 4 or 2 where the exponent leaves a remainder), each pass
// gets its kernel (SSE where its block suits two values per register) and its twiddle table,
// and two work buffers carry the data between passes. Nothing is scaled: a forward transform
// followed by the inverse gives the input times n.
//
//   FftPlan forward(1024, FftPlan::kForward);
//   forward.Execute(input, spectrum);

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/dsp/fft/fft_kernels.h"

namespace tsr {

class FftPlan {
 public:
  enum Direction { kForward, kInverse };
  // The largest transform planned; larger sizes make an invalid plan.
  static constexpr uint32_t kMaxPoints = 1u << 20;

  // `n` a power of two from 2 to kMaxPoints; `use_sse` false keeps to the scalar kernels.
  FftPlan(uint32_t n, Direction direction, bool use_sse = true);

  bool valid() const { return !passes_.empty(); }
  uint32_t size() const { return n_; }
  // The radix of each pass, in order.
  std::vector<uint32_t> radices() const;
  // out[k] = sum_j in[j] e^(-+2 pi i j k / n); out may be in.
  void Execute(const FftComplex* in, FftComplex* out);

 private:
  struct Pass {
    FftPassKernel kernel;
    uint32_t radix;
    uint32_t sub_length;
    size_t table;  // offset into tables_, or SIZE_MAX for the scalar constants
  };

  uint32_t n_ = 0;
  bool inverse_ = false;
  std::vector<Pass> passes_;
  std::vector<FftComplex> tables_;
  std::vector<FftComplex> work_[2];
};

// A transform of n real values (n / 2 a power of two from 2 up) through the half-length complex
// plan and the real-data steps.
class RealFftPlan {
 public:
  RealFftPlan(uint32_t n, bool use_sse = true);

  bool valid() const { return forward_.valid(); }
  // The spectrum X[0 .. n/2] (n/2 + 1 values) of `in` (n values).
  void ForwardHalf(const float* in, FftComplex* out);
  // The whole spectrum X[0 .. n - 1].
  void ForwardFull(const float* in, FftComplex* out);
  // n times the real signal whose half spectrum `in` holds (n/2 + 1 values).
  void Inverse(const FftComplex* in, float* out);

 private:
  uint32_t half_;
  FftPlan forward_;
  FftPlan inverse_;
  FftRealKernel post_full_;
  FftRealKernel post_half_;
  FftRealKernel pre_inverse_;
  std::vector<FftComplex> forward_twiddles_;
  std::vector<FftComplex> inverse_twiddles_;
  std::vector<FftComplex> work_;
};

}  // namespace tsr
