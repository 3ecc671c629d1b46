/*
 * Declares one set of FFT kernels twice, under tsr::fft::scalar and tsr::fft::sse, so that both
 * versions have the same names and signatures and differ only in their namespace. A single macro
 * holds the list, is expanded once per version and is then undefined, which keeps it from leaking
 * into files that include this header. Code that picks a version only has to change the qualifier.
 */
#pragma once
// The kernels behind the descriptor tables, by version.

#include "audio/dsp/fft/fft_kernels.h"

namespace tsr::fft {

// The plain passes share one parameter list, which FftPlan::Execute fills as target, source,
// table, sub_length and total length; the strided ones take two more integers. The RealPost and
// RealPre steps take target, source, twiddles and the half length. A definition whose parameters
// differ from its line here becomes a separate overload and leaves the declared function undefined
// at link time. Keep // comments out of the body: the trailing backslash would join the next line
// to the comment.
#define TSR_FFT_KERNELS(ns)                                                                        \
  namespace ns {                                                                                   \
  void FirstForward8(FftComplex*, const FftComplex*, const FftComplex*, uint32_t, uint32_t);       \
  void FirstForward4(FftComplex*, const FftComplex*, const FftComplex*, uint32_t, uint32_t);       \
  void FirstInverse8(FftComplex*, const FftComplex*, const FftComplex*, uint32_t, uint32_t);       \
  void FirstInverse4(FftComplex*, const FftComplex*, const FftComplex*, uint32_t, uint32_t);       \
  void First2(FftComplex*, const FftComplex*, const FftComplex*, uint32_t, uint32_t);              \
  void ZeroPaddedForward8(FftComplex*, const FftComplex*, const FftComplex*, uint32_t, uint32_t);  \
  void ZeroPaddedForward4(FftComplex*, const FftComplex*, const FftComplex*, uint32_t, uint32_t);  \
  void ZeroPadded2(FftComplex*, const FftComplex*, const FftComplex*, uint32_t, uint32_t);         \
  void QuarterForward2(FftComplex*, const FftComplex*, const FftComplex*, uint32_t, uint32_t);     \
  void QuarterInverse2(FftComplex*, const FftComplex*, const FftComplex*, uint32_t, uint32_t);     \
  void Twiddle8(FftComplex*, const FftComplex*, const FftComplex*, uint32_t, uint32_t);            \
  void Twiddle4(FftComplex*, const FftComplex*, const FftComplex*, uint32_t, uint32_t);            \
  void Twiddle2(FftComplex*, const FftComplex*, const FftComplex*, uint32_t, uint32_t);            \
  void StridedFirstForward8(FftComplex*, const FftComplex*, const FftComplex*, uint32_t, uint32_t, \
                            uint32_t, uint32_t);                                                   \
  void StridedFirstForward4(FftComplex*, const FftComplex*, const FftComplex*, uint32_t, uint32_t, \
                            uint32_t, uint32_t);                                                   \
  void StridedFirst2(FftComplex*, const FftComplex*, const FftComplex*, uint32_t, uint32_t,        \
                     uint32_t, uint32_t);                                                          \
  void StridedFirstInverse8(FftComplex*, const FftComplex*, const FftComplex*, uint32_t, uint32_t, \
                            uint32_t, uint32_t);                                                   \
  void StridedFirstInverse4(FftComplex*, const FftComplex*, const FftComplex*, uint32_t, uint32_t, \
                            uint32_t, uint32_t);                                                   \
  void StridedTwiddle8(FftComplex*, const FftComplex*, const FftComplex*, uint32_t, uint32_t,      \
                       uint32_t, uint32_t);                                                        \
  void StridedTwiddle4(FftComplex*, const FftComplex*, const FftComplex*, uint32_t, uint32_t,      \
                       uint32_t, uint32_t);                                                        \
  void StridedTwiddle2(FftComplex*, const FftComplex*, const FftComplex*, uint32_t, uint32_t,      \
                       uint32_t, uint32_t);                                                        \
  void MultiplyScale(FftComplex*, const FftComplex*, const FftComplex*, float, uint32_t);          \
  void RealPostFull(FftComplex*, const FftComplex*, const FftComplex*, uint32_t);                  \
  void RealPostHalf(FftComplex*, const FftComplex*, const FftComplex*, uint32_t);                  \
  void RealPreInverse(FftComplex*, const FftComplex*, const FftComplex*, uint32_t);                \
  }

// A kernel added to the macro is declared in both namespaces at once, so whatever refers to it in
// either one needs a definition there.
TSR_FFT_KERNELS(scalar)
TSR_FFT_KERNELS(sse)

#undef TSR_FFT_KERNELS

}  // namespace tsr::fft
