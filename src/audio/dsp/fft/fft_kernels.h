#pragma once
// Single-precision FFT kernels: the passes of a radix-2, 4 and 8 Stockham complex FFT (first
// passes without twiddles, zero-padded first passes, the quarter-turn radix-2 pass, twiddle-table
// passes, and strided forms that run a batch of interleaved transforms), the steps that turn a
// half-length complex FFT into a transform of real data, and a complex multiply-and-scale. Each
// exists as an SSE kernel (two complex values per register) and a scalar one; the descriptor
// tables list them with their radix, kind and flags for the planner.
//
// A pass reads its input of n values as r blocks of n/r (x_m[i] = in[i + m n/r]); with c = i mod L
// and b = i - c the r results go to out[r b + c + q L]. No kernel scales by 1/n.

#include <cstdint>

namespace tsr {

struct FftComplex {
  float re;
  float im;
};

// (output, input, twiddle or constants table, sub-length L, n)
using FftPassKernel = void (*)(FftComplex* out, const FftComplex* in, const FftComplex* table,
                               uint32_t sub_length, uint32_t n);
// (output, input, table, L, count, stride, n): the pass over n points of `count` values each,
// point j starting at j * stride.
using FftStridedKernel = void (*)(FftComplex* out, const FftComplex* in, const FftComplex* table,
                                  uint32_t sub_length, uint32_t count, uint32_t stride, uint32_t n);
// out[k] = a[k] * b[k] * scale; out may be a or b.
using FftMultiplyKernel = void (*)(FftComplex* out, const FftComplex* a, const FftComplex* b,
                                   float scale, uint32_t n);
// (output, input, twiddles, N): the real-data pre- and post-processing steps.
using FftRealKernel = void (*)(FftComplex* out, const FftComplex* in, const FftComplex* twiddles,
                               uint32_t n);

// Flag bits of the descriptor tables.
enum FftKernelFlags : uint32_t {
  kFftSse = 0x00000002,
  kFftRealFull = 0x00010000,
  kFftZeroPadded = 0x00020000,
  kFftInverse = 0x01000000,
  kFftForward = 0x02000000,
  kFftRealHalf = 0x04000000,
  kFftRealInversePre = 0x08000000,
  kFftFirstPassMark = 0x10000000,
};

enum FftPassKind : uint32_t {
  kFftTwiddlePass = 0,
  kFftFirstPass = 1,
  kFftQuarterTurnPass = 2,
};

struct FftPointwiseEntry {
  FftMultiplyKernel multiply;  // set on the multiply-and-scale entries
  FftRealKernel real;          // set on the real-data entries
  uint32_t value;
  uint32_t flags;
};

// Single-block entries: {radix, radix x lanes, kind, pass parameter, flags, 0}; strided entries:
// {radix, lanes, radix, kind, pass parameter, flags}.
struct FftPassEntry {
  FftPassKernel single;      // set on single-block entries
  FftStridedKernel strided;  // set on strided entries
  uint32_t values[6];

  bool is_strided() const { return strided != nullptr; }
  uint32_t radix() const { return values[0]; }
  uint32_t kind() const { return is_strided() ? values[3] : values[2]; }
  uint32_t flags() const { return is_strided() ? values[5] : values[4]; }
};

inline constexpr uint32_t kFftPointwiseEntryCount = 8;
inline constexpr uint32_t kFftPassEntryCount = 42;
inline constexpr uint32_t kFftSingleBlockEntryCount = 26;

const FftPointwiseEntry* FftPointwiseKernels();
const FftPassEntry* FftPassKernels();

// The scalar constants table of a direction: 1, the quarter turn (-i forward, +i inverse), the
// quarter turn again, 0, and the eighth turns w8^0 .. w8^3.
const FftComplex* FftScalarConstants(bool inverse);

}  // namespace tsr
