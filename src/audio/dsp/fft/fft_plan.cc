/*
 * Plans FFTs once so that they can be run many times. FftPlan's constructor factors the length,
 * then gives each pass a kernel and a twiddle table; sub_length is the product of the radices
 * already done. Execute sends the data through those passes, alternating between two work buffers
 * and ending in the caller's. RealFftPlan packs n reals into n/2 complex values, runs the
 * half-length plan inside its own buffer, and applies a real-data step after the forward or before
 * the inverse transform. Both classes write scratch members while executing, so calls on one
 * object must not overlap.
 */
#include "audio/dsp/fft/fft_plan.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

namespace tsr {
namespace {

constexpr size_t kConstantsTable = SIZE_MAX;

bool IsPowerOfTwo(uint32_t n) {
  return n != 0 && (n & (n - 1)) == 0;
}

// Radix-8 passes, with one radix-4 (or two) or one radix-2 pass taking what the exponent leaves.
std::vector<uint32_t> Factor(uint32_t n) {
  uint32_t p = 0;
  while ((1u << p) < n) ++p;
  std::vector<uint32_t> radices;
  if (p % 3 == 1) {
    if (p >= 4) {
      // Two radix-4 passes replace a radix-2 and a radix-8 pass. For n = 1024, p = 10 leaves 6
      // after them, giving 4, 4, 8, 8. Only n = 2 reaches the other branch.
      radices = {4, 4};
      p -= 4;
    } else {
      radices = {2};
      p -= 1;
    }
  } else if (p % 3 == 2) {
    radices = {4};
    p -= 2;
  }
  for (; p > 0; p -= 3) radices.push_back(8);
  return radices;
}

// The kernel of the table for a single-block pass.
FftPassKernel FindPass(uint32_t radix, uint32_t kind, bool sse, bool inverse) {
  const FftPassEntry* entries = FftPassKernels();
  for (uint32_t i = 0; i < kFftSingleBlockEntryCount; ++i) {
    const FftPassEntry& e = entries[i];
    const uint32_t flags = e.flags();
    if (e.radix() != radix || e.kind() != kind || ((flags & kFftSse) != 0) != sse) continue;
    if (flags & kFftZeroPadded) continue;
    // Direction matters here only for first passes of radix 4 and 8. A radix-2 butterfly is the
    // same both ways, and later passes get their direction from the signs of the roots in their
    // tables.
    if (kind == kFftFirstPass && radix != 2) {
      if ((flags & (inverse ? kFftInverse : kFftForward)) == 0) continue;
    }
    return e.single;
  }
  return nullptr;
}

FftRealKernel FindReal(uint32_t flag, bool sse) {
  const FftPointwiseEntry* entries = FftPointwiseKernels();
  for (uint32_t i = 0; i < kFftPointwiseEntryCount; ++i) {
    if ((entries[i].flags & flag) && ((entries[i].flags & kFftSse) != 0) == sse) {
      return entries[i].real;
    }
  }
  return nullptr;
}

FftComplex Root(double turns, bool inverse) {
  const double angle = (inverse ? 2.0 : -2.0) * M_PI * turns;
  return {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
}

}  // namespace

FftPlan::FftPlan(uint32_t n, Direction direction, bool use_sse)
    : n_(n), inverse_(direction == kInverse) {
  if (!IsPowerOfTwo(n) || n < 2 || n > kMaxPoints) return;
  uint32_t sub_length = 1;
  for (uint32_t radix : Factor(n)) {
    const bool first = sub_length == 1;
    const uint32_t block = n / radix;
    // Two values per register: the first pass needs an even block, the others an even L too.
    const bool sse = use_sse && block % 2 == 0 && (first || sub_length % 2 == 0);
    Pass pass{FindPass(radix, first ? kFftFirstPass : kFftTwiddlePass, sse, inverse_), radix,
              sub_length, kConstantsTable};
    // The table is kept as an offset, since tables_ may reallocate as later passes append to it. A
    // radix-4 pass stores 3L roots and a radix-8 pass 7L: for n = 64 (8, 8) the second pass has L
    // = 8 and stores 56.
    if (!first) {
      // Rows of the radix-2 levels: w(2L)^c; w(4L)^c, w(4L)^(c+L); w(8L)^(c+jL), j = 0..3.
      pass.table = tables_.size();
      const uint32_t L = sub_length;
      auto add_row = [&](uint32_t span, uint32_t offset) {
        for (uint32_t c = 0; c < L; ++c) {
          tables_.push_back(Root(static_cast<double>(c + offset) / (span * L), inverse_));
        }
      };
      add_row(2, 0);
      if (radix >= 4) {
        add_row(4, 0);
        add_row(4, L);
      }
      if (radix == 8) {
        for (uint32_t j = 0; j < 4; ++j) add_row(8, j * L);
      }
    }
    passes_.push_back(pass);
    sub_length *= radix;
  }
  work_[0].resize(n);
  work_[1].resize(n);
}

std::vector<uint32_t> FftPlan::radices() const {
  std::vector<uint32_t> out;
  for (const Pass& pass : passes_) out.push_back(pass.radix);
  return out;
}

void FftPlan::Execute(const FftComplex* in, FftComplex* out) {
  if (!valid()) return;
  const FftComplex* source = in;
  // Keeps source and target apart when a lone pass would read and write one buffer. With more
  // passes no copy is needed, because the first pass has consumed the input before the last writes
  // out.
  if (in == out && passes_.size() == 1) {
    std::copy_n(in, n_, work_[1].data());
    source = work_[1].data();
  }
  for (size_t k = 0; k < passes_.size(); ++k) {
    const Pass& pass = passes_[k];
    // Four passes go from in to work_[0], work_[1], work_[0] and then out.
    FftComplex* target = k + 1 == passes_.size() ? out : work_[k & 1].data();
    const FftComplex* table =
        pass.table == kConstantsTable ? FftScalarConstants(inverse_) : tables_.data() + pass.table;
    pass.kernel(target, source, table, pass.sub_length, n_);
    source = target;
  }
}

RealFftPlan::RealFftPlan(uint32_t n, bool use_sse)
    : half_(n / 2),
      forward_(n % 2 == 0 ? n / 2 : 0, FftPlan::kForward, use_sse),
      inverse_(n % 2 == 0 ? n / 2 : 0, FftPlan::kInverse, use_sse),
      post_full_(FindReal(kFftRealFull, use_sse)),
      post_half_(FindReal(kFftRealHalf, use_sse)),
      pre_inverse_(FindReal(kFftRealInversePre, use_sse)) {
  if (!valid()) return;
  // Forward: -i e^(-i pi k / N); inverse: +i e^(+i pi k / N).
  for (uint32_t k = 0; k < half_; ++k) {
    const double angle = M_PI * k / half_;
    forward_twiddles_.push_back(
        {static_cast<float>(-std::sin(angle)), static_cast<float>(-std::cos(angle))});
    inverse_twiddles_.push_back(
        {static_cast<float>(-std::sin(angle)), static_cast<float>(std::cos(angle))});
  }
  work_.resize(half_ + 1);
}

void RealFftPlan::ForwardHalf(const float* in, FftComplex* out) {
  if (!valid()) return;
  // n reals are n/2 interleaved complex values.
  std::memcpy(work_.data(), in, half_ * sizeof(FftComplex));
  // The transform stays in work_, so the input is fully read before out is written.
  forward_.Execute(work_.data(), work_.data());
  post_half_(out, work_.data(), forward_twiddles_.data(), half_);
}

void RealFftPlan::ForwardFull(const float* in, FftComplex* out) {
  if (!valid()) return;
  std::memcpy(work_.data(), in, half_ * sizeof(FftComplex));
  forward_.Execute(work_.data(), work_.data());
  post_full_(out, work_.data(), forward_twiddles_.data(), half_);
}

void RealFftPlan::Inverse(const FftComplex* in, float* out) {
  if (!valid()) return;
  pre_inverse_(work_.data(), in, inverse_twiddles_.data(), half_);
  std::vector<FftComplex>& result = work_;
  inverse_.Execute(result.data(), result.data());
  std::memcpy(out, result.data(), half_ * sizeof(FftComplex));
}

}  // namespace tsr
