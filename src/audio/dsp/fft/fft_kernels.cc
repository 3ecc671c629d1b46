/*
 * Holds the descriptor tables through which a planner finds the FFT kernels, and the rotation
 * constants the scalar first passes read. Each row joins a function pointer to the numbers that
 * describe it; the Single and Strided helpers place those numbers in the two layouts that the
 * accessors of FftPassEntry expect. All of it is constant data handed out by pointer, so there is
 * nothing to initialise and nothing to free.
 */
#include "audio/dsp/fft/fft_kernels.h"

#include "audio/dsp/fft/internal/fft_kernel_list.h"

namespace tsr {
namespace {

using namespace fft;  // NOLINT: the two kernel sets

constexpr uint32_t kSseLanes = 2;

// Exactly one of the two pointers is set per row, and the unused one is null. The flags combine
// FftKernelFlags bits: 0x00010002 is kFftRealFull with kFftSse.
constexpr FftPointwiseEntry kPointwise[kFftPointwiseEntryCount] = {
    {sse::MultiplyScale, nullptr, 2, 0},
    {scalar::MultiplyScale, nullptr, 0, 0},
    {nullptr, sse::RealPostFull, 4, 0x00010002},
    {nullptr, sse::RealPostHalf, 4, 0x04000002},
    {nullptr, sse::RealPreInverse, 4, 0x08000002},
    {nullptr, scalar::RealPostFull, 2, 0x00010000},
    {nullptr, scalar::RealPostHalf, 2, 0x04000000},
    {nullptr, scalar::RealPreInverse, 2, 0x08000000},
};

constexpr uint32_t kNone = 0xFFFFFFFF;  // the pass parameter of passes without one

// Puts the kind in slot 2 and the flags in slot 4, where kind() and flags() look when strided is
// null. The second slot is the smallest n the kernel can process: the SSE radix-8 first pass
// handles two positions at once and so needs 16 points, the scalar one 8.
constexpr FftPassEntry Single(FftPassKernel kernel, uint32_t radix, uint32_t lanes, uint32_t kind,
                              uint32_t parameter, uint32_t flags) {
  return {kernel, nullptr, {radix, radix * lanes, kind, parameter, flags, 0}};
}

// Here the kind is in slot 3 and the flags in slot 5. Swapping this layout with that of Single
// would still compile, as all slots are uint32_t, but the accessors would read the wrong numbers.
constexpr FftPassEntry Strided(FftStridedKernel kernel, uint32_t radix, uint32_t lanes,
                               uint32_t kind, uint32_t parameter, uint32_t flags) {
  return {nullptr, kernel, {radix, lanes, radix, kind, parameter, flags}};
}

// The 26 single-block rows must stay ahead of the 16 strided ones to agree with
// kFftSingleBlockEntryCount. A row removed without lowering kFftPassEntryCount leaves a zeroed row
// at the end, with both pointers null. Twiddle rows carry no direction bit, because the direction
// lies in the twiddle table they are given.
constexpr FftPassEntry kPasses[kFftPassEntryCount] = {
    // First passes, forward.
    Single(sse::FirstForward8, 8, kSseLanes, kFftFirstPass, kNone, 0x12000002),
    Single(sse::FirstForward4, 4, kSseLanes, kFftFirstPass, kNone, 0x12000002),
    Single(scalar::FirstForward8, 8, 1, kFftFirstPass, kNone, 0x12000000),
    Single(scalar::FirstForward4, 4, 1, kFftFirstPass, kNone, 0x12000000),
    // First passes, inverse.
    Single(sse::FirstInverse8, 8, kSseLanes, kFftFirstPass, kNone, 0x01000002),
    Single(sse::FirstInverse4, 4, kSseLanes, kFftFirstPass, kNone, 0x01000002),
    Single(scalar::FirstInverse8, 8, 1, kFftFirstPass, kNone, 0x01000000),
    Single(scalar::FirstInverse4, 4, 1, kFftFirstPass, kNone, 0x01000000),
    // The direction-free radix-2 first pass.
    Single(sse::First2, 2, kSseLanes, kFftFirstPass, kNone, 0x10000002),
    Single(scalar::First2, 2, 1, kFftFirstPass, kNone, 0x10000000),
    // Zero-padded first passes.
    Single(sse::ZeroPaddedForward8, 8, kSseLanes, kFftFirstPass, kNone, 0x02020002),
    Single(sse::ZeroPaddedForward4, 4, kSseLanes, kFftFirstPass, kNone, 0x02020002),
    Single(scalar::ZeroPaddedForward8, 8, 1, kFftFirstPass, kNone, 0x02020000),
    Single(scalar::ZeroPaddedForward4, 4, 1, kFftFirstPass, kNone, 0x02020000),
    Single(sse::ZeroPadded2, 2, kSseLanes, kFftFirstPass, kNone, 0x00020002),
    Single(scalar::ZeroPadded2, 2, 1, kFftFirstPass, kNone, 0x00020000),
    // Quarter-turn radix-2 passes.
    Single(sse::QuarterForward2, 2, kSseLanes, kFftQuarterTurnPass, kNone, 0x02000002),
    Single(scalar::QuarterForward2, 2, 1, kFftQuarterTurnPass, kNone, 0x02000000),
    Single(sse::QuarterInverse2, 2, kSseLanes, kFftQuarterTurnPass, kNone, 0x01000002),
    Single(scalar::QuarterInverse2, 2, 1, kFftQuarterTurnPass, kNone, 0x01000000),
    // Twiddle passes.
    Single(sse::Twiddle8, 8, kSseLanes, kFftTwiddlePass, 8, 0x00000002),
    Single(sse::Twiddle4, 4, kSseLanes, kFftTwiddlePass, 4, 0x00000002),
    Single(sse::Twiddle2, 2, kSseLanes, kFftTwiddlePass, 4, 0x00000002),
    Single(scalar::Twiddle8, 8, 1, kFftTwiddlePass, 8, 0),
    Single(scalar::Twiddle4, 4, 1, kFftTwiddlePass, 4, 0),
    Single(scalar::Twiddle2, 2, 1, kFftTwiddlePass, 4, 0),
    // Strided first passes, forward.
    Strided(sse::StridedFirstForward8, 8, kSseLanes, kFftFirstPass, kNone, 0x02000002),
    Strided(sse::StridedFirstForward4, 4, kSseLanes, kFftFirstPass, kNone, 0x02000002),
    Strided(scalar::StridedFirstForward8, 8, 1, kFftFirstPass, kNone, 0x02000000),
    Strided(scalar::StridedFirstForward4, 4, 1, kFftFirstPass, kNone, 0x02000000),
    Strided(sse::StridedFirst2, 2, kSseLanes, kFftFirstPass, kNone, 0x00000002),
    Strided(scalar::StridedFirst2, 2, 1, kFftFirstPass, kNone, 0),
    // Strided first passes, inverse.
    Strided(sse::StridedFirstInverse8, 8, kSseLanes, kFftFirstPass, kNone, 0x01000002),
    Strided(sse::StridedFirstInverse4, 4, kSseLanes, kFftFirstPass, kNone, 0x01000002),
    Strided(scalar::StridedFirstInverse8, 8, 1, kFftFirstPass, kNone, 0x01000000),
    Strided(scalar::StridedFirstInverse4, 4, 1, kFftFirstPass, kNone, 0x01000000),
    // Strided twiddle passes.
    Strided(sse::StridedTwiddle8, 8, kSseLanes, kFftTwiddlePass, 8, 0x00000002),
    Strided(sse::StridedTwiddle4, 4, kSseLanes, kFftTwiddlePass, 4, 0x00000002),
    Strided(sse::StridedTwiddle2, 2, kSseLanes, kFftTwiddlePass, 2, 0x00000002),
    Strided(scalar::StridedTwiddle8, 8, 1, kFftTwiddlePass, 8, 0),
    Strided(scalar::StridedTwiddle4, 4, 1, kFftTwiddlePass, 4, 0),
    Strided(scalar::StridedTwiddle2, 2, 1, kFftTwiddlePass, 2, 0),
};

constexpr float kHalfRoot = 0.70710677f;

// The layout is fixed by the scalar kernels: a radix-4 or radix-8 first pass reads entry 2,
// radix-8 also reads entries 4 to 7, and the quarter-turn pass reads entries 0 and 1 as a twiddle
// row of length 2.
constexpr FftComplex kForwardConstants[8] = {{1, 0},  {0, -1},
                                             {0, -1}, {0, 0},
                                             {1, 0},  {kHalfRoot, -kHalfRoot},
                                             {0, -1}, {-kHalfRoot, -kHalfRoot}};
// The complex conjugates of the forward constants; this is all that separates an inverse scalar
// first pass from a forward one.
constexpr FftComplex kInverseConstants[8] = {{1, 0}, {0, 1},
                                             {0, 1}, {0, 0},
                                             {1, 0}, {kHalfRoot, kHalfRoot},
                                             {0, 1}, {-kHalfRoot, kHalfRoot}};

}  // namespace

const FftPointwiseEntry* FftPointwiseKernels() {
  return kPointwise;
}
const FftPassEntry* FftPassKernels() {
  return kPasses;
}

// The SSE strided first passes also fetch this table, for the odd last element they pass to a
// scalar kernel.
const FftComplex* FftScalarConstants(bool inverse) {
  return inverse ? kInverseConstants : kForwardConstants;
}

}  // namespace tsr
