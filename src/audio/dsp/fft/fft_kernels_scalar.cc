// The scalar kernels. Each takes its rotation constants from the table argument, so one routine
// serves both directions; the inverse entry points forward to it.

#include "audio/dsp/fft/internal/fft_kernel_list.h"

namespace tsr::fft::scalar {
namespace {

inline FftComplex Add(FftComplex a, FftComplex b) {
  return {a.re + b.re, a.im + b.im};
}
inline FftComplex Sub(FftComplex a, FftComplex b) {
  return {a.re - b.re, a.im - b.im};
}
inline FftComplex Mul(FftComplex a, FftComplex b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
inline FftComplex Conj(FftComplex a) {
  return {a.re, -a.im};
}
inline FftComplex Scale(FftComplex a, float s) {
  return {a.re * s, a.im * s};
}

// One radix-R butterfly as radix-2 levels; w holds the R - 1 twiddles of the levels in order.
template <int R>
inline void Butterfly(const FftComplex* x, const FftComplex* w, FftComplex* y) {
  // The radix-2 step that the larger radices repeat: rotate the second input, then take sum and
  // difference.
  if constexpr (R == 2) {
    const FftComplex t = Mul(w[0], x[1]);
    y[0] = Add(x[0], t);
    y[1] = Sub(x[0], t);
  } else if constexpr (R == 4) {
    // Two levels: w[0] serves both products of the first, w[1] and w[2] the second. With w = {1,
    // 1, -i} and x = {1, 2, 3, 4}, a = 4, a2 = -2, e = 6 and e2 = -2, so y = {10, -2+2i, -2,
    // -2-2i}, the forward transform in natural order.
    const FftComplex t2 = Mul(w[0], x[2]);
    const FftComplex t3 = Mul(w[0], x[3]);
    const FftComplex a = Add(x[0], t2);
    const FftComplex a2 = Sub(x[0], t2);
    const FftComplex e = Add(x[1], t3);
    const FftComplex e2 = Sub(x[1], t3);
    const FftComplex u = Mul(w[1], e);
    const FftComplex v = Mul(w[2], e2);
    y[0] = Add(a, u);
    y[2] = Sub(a, u);
    y[1] = Add(a2, v);
    y[3] = Sub(a2, v);
  } else {
    FftComplex p[4];
    FftComplex q[4];
    // First of three levels, with 1, 2 and 4 twiddles, seven in total. Inputs half the block apart
    // are combined.
    for (int m = 0; m < 4; ++m) {
      const FftComplex t = Mul(w[0], x[m + 4]);
      p[m] = Add(x[m], t);
      q[m] = Sub(x[m], t);
    }
    FftComplex r[2][4];
    // g = 0 gathers the even-numbered inputs and g = 1 the odd ones, each as a finished 4-point
    // result in natural order.
    for (int g = 0; g < 2; ++g) {
      const FftComplex tp = Mul(w[1], p[g + 2]);
      const FftComplex tq = Mul(w[2], q[g + 2]);
      r[g][0] = Add(p[g], tp);
      r[g][2] = Sub(p[g], tp);
      r[g][1] = Add(q[g], tq);
      r[g][3] = Sub(q[g], tq);
    }
    // Joins the two 4-point results; the odd one is rotated by its own twiddle for each j.
    for (int j = 0; j < 4; ++j) {
      const FftComplex t = Mul(w[3 + j], r[1][j]);
      y[j] = Add(r[0][j], t);
      y[j + 4] = Sub(r[0][j], t);
    }
  }
}

enum class Pass { kFirst, kZeroPadded, kTwiddle };

// The one loop behind all scalar passes. Results are scattered to places whose input may not have
// been read yet, so out must not overlap in. A twiddle pass needs a nonzero sub_length, since i is
// divided by it.
template <int R, Pass P>
void Run(FftComplex* out, const FftComplex* in, const FftComplex* table, uint32_t sub_length,
         uint32_t count, uint32_t stride, uint32_t n) {
  const uint32_t block = n / R;
  const uint32_t L = P == Pass::kTwiddle ? sub_length : 1;
  const FftComplex one{1.0f, 0.0f};
  // In the passes without twiddles w[0] and w[1] stay 1 and only the quarter and eighth turns come
  // from the constants table. Radix 2 reads nothing from the table there.
  FftComplex w[7] = {one, one, one, one, one, one, one};
  if constexpr (P != Pass::kTwiddle && R >= 4) w[2] = table[2];
  if constexpr (P != Pass::kTwiddle && R == 8) {
    for (int j = 0; j < 4; ++j) w[3 + j] = table[4 + j];
  }
  for (uint32_t i = 0; i < block; ++i) {
    const uint32_t c = i % L;
    const uint32_t b = i - c;
    if constexpr (P == Pass::kTwiddle) {
      // The table holds R - 1 rows of L twiddles, one row per entry of w, and c picks the column.
      for (int row = 0; row < R - 1; ++row) w[row] = table[row * L + c];
    }
    for (uint32_t e = 0; e < count; ++e) {
      FftComplex x[R];
      FftComplex y[R];
      for (int m = 0; m < R; ++m) {
        // The upper half of the input counts as zero and is not read, so in needs only the first n
        // / 2 points.
        const bool zero = P == Pass::kZeroPadded && m >= R / 2;
        x[m] = zero ? FftComplex{0.0f, 0.0f} : in[(i + m * block) * stride + e];
      }
      Butterfly<R>(x, w, y);
      // For R = 2, L = 2 and n = 8, i = 3 gives c = 1 and b = 2: it reads in[3] and in[7] and
      // writes out[5] and out[7].
      for (int q = 0; q < R; ++q) out[(R * b + c + q * L) * stride + e] = y[q];
    }
  }
}

}  // namespace

// The L argument is pasted into the body, so it may be a constant or the word sub, which then
// names the function's own parameter.
#define TSR_SINGLE(name, R, P, L)                                                         \
  void name(FftComplex* out, const FftComplex* in, const FftComplex* table, uint32_t sub, \
            uint32_t n) {                                                                 \
    Run<R, P>(out, in, table, L, 1, 1, n);                                                \
  }
#define TSR_STRIDED(name, R, P)                                                           \
  void name(FftComplex* out, const FftComplex* in, const FftComplex* table, uint32_t sub, \
            uint32_t count, uint32_t stride, uint32_t n) {                                \
    Run<R, P>(out, in, table, sub, count, stride, n);                                     \
  }

TSR_SINGLE(FirstForward8, 8, Pass::kFirst, 1)
TSR_SINGLE(FirstForward4, 4, Pass::kFirst, 1)
TSR_SINGLE(First2, 2, Pass::kFirst, 1)
TSR_SINGLE(ZeroPaddedForward8, 8, Pass::kZeroPadded, 1)
TSR_SINGLE(ZeroPaddedForward4, 4, Pass::kZeroPadded, 1)
TSR_SINGLE(ZeroPadded2, 2, Pass::kZeroPadded, 1)
// The second level of a 4-point transform: twiddles 1 and the quarter turn (entries 0 and 1).
TSR_SINGLE(QuarterForward2, 2, Pass::kTwiddle, 2)
TSR_SINGLE(Twiddle8, 8, Pass::kTwiddle, sub)
TSR_SINGLE(Twiddle4, 4, Pass::kTwiddle, sub)
TSR_SINGLE(Twiddle2, 2, Pass::kTwiddle, sub)
TSR_STRIDED(StridedFirstForward8, 8, Pass::kFirst)
TSR_STRIDED(StridedFirstForward4, 4, Pass::kFirst)
TSR_STRIDED(StridedFirst2, 2, Pass::kFirst)
TSR_STRIDED(StridedTwiddle8, 8, Pass::kTwiddle)
TSR_STRIDED(StridedTwiddle4, 4, Pass::kTwiddle)
TSR_STRIDED(StridedTwiddle2, 2, Pass::kTwiddle)

#undef TSR_SINGLE
#undef TSR_STRIDED

void FirstInverse8(FftComplex* out, const FftComplex* in, const FftComplex* table, uint32_t sub,
                   uint32_t n) {
  // The direction comes from the table alone: the caller must pass the inverse constants, or this
  // computes a forward pass.
  FirstForward8(out, in, table, sub, n);
}
void FirstInverse4(FftComplex* out, const FftComplex* in, const FftComplex* table, uint32_t sub,
                   uint32_t n) {
  FirstForward4(out, in, table, sub, n);
}
void QuarterInverse2(FftComplex* out, const FftComplex* in, const FftComplex* table, uint32_t sub,
                     uint32_t n) {
  QuarterForward2(out, in, table, sub, n);
}
void StridedFirstInverse8(FftComplex* out, const FftComplex* in, const FftComplex* table,
                          uint32_t sub, uint32_t count, uint32_t stride, uint32_t n) {
  StridedFirstForward8(out, in, table, sub, count, stride, n);
}
void StridedFirstInverse4(FftComplex* out, const FftComplex* in, const FftComplex* table,
                          uint32_t sub, uint32_t count, uint32_t stride, uint32_t n) {
  StridedFirstForward4(out, in, table, sub, count, stride, n);
}

void MultiplyScale(FftComplex* out, const FftComplex* a, const FftComplex* b, float scale,
                   uint32_t n) {
  uint32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    // Each product is finished before its own index is stored, which is what lets out be a or b.
    // Ranges that overlap at a shifted offset would not work.
    const FftComplex p0 = Scale(Mul(a[k], b[k]), scale);
    const FftComplex p1 = Scale(Mul(a[k + 1], b[k + 1]), scale);
    const FftComplex p2 = Scale(Mul(a[k + 2], b[k + 2]), scale);
    const FftComplex p3 = Scale(Mul(a[k + 3], b[k + 3]), scale);
    out[k] = p0;
    out[k + 1] = p1;
    out[k + 2] = p2;
    out[k + 3] = p3;
  }
  for (; k < n; ++k) out[k] = Scale(Mul(a[k], b[k]), scale);
}

namespace {

// X[k] and X[N + k] from Z[k] and Z[N - k].
inline void PostPair(const FftComplex* z, const FftComplex* t, uint32_t k, uint32_t n,
                     FftComplex& low, FftComplex& high) {
  // Separates the transforms of the even and odd samples packed into z: g is twice the even part,
  // and h twice the odd part, rotated. This takes t[k] = -i * e^(-i pi k / n). For samples 1, 2,
  // 3, 4, z is {4+6i, -2-2i}; at k = 1, g = -4, h = 4i, low = -2+2i and high = -2-2i.
  const FftComplex mirror = Conj(z[n - k]);
  const FftComplex g = Add(z[k], mirror);
  const FftComplex h = Mul(t[k], Sub(z[k], mirror));
  low = Scale(Add(g, h), 0.5f);
  high = Scale(Sub(g, h), 0.5f);
}

}  // namespace

void RealPostFull(FftComplex* out, const FftComplex* in, const FftComplex* twiddles, uint32_t n) {
  // Writes 2n values and needs an out apart from in, because later rounds still read in[n - k].
  const FftComplex z0 = in[0];
  for (uint32_t k = 1; k < n; ++k) PostPair(in, twiddles, k, n, out[k], out[n + k]);
  // Bins 0 and n have no partner and are purely real: the sum and difference of the two parts of
  // z[0].
  out[0] = {z0.re + z0.im, 0.0f};
  out[n] = {z0.re - z0.im, 0.0f};
}

void RealPostHalf(FftComplex* out, const FftComplex* in, const FftComplex* twiddles, uint32_t n) {
  // Written from the middle outward, so out may be in: each pair reads k and n - k before
  // writing them.
  const FftComplex z0 = in[0];
  // k rises and n - k falls until they meet. For even n the last round computes the middle value
  // twice and stores the same result twice. The high results are dropped, as they mirror the low
  // half for real data.
  for (uint32_t k = 1; k <= n / 2; ++k) {
    FftComplex low;
    FftComplex high;
    FftComplex mirror_low;
    FftComplex mirror_high;
    PostPair(in, twiddles, k, n, low, high);
    PostPair(in, twiddles, n - k, n, mirror_low, mirror_high);
    out[k] = low;
    out[n - k] = mirror_low;
  }
  out[0] = {z0.re + z0.im, 0.0f};
  // One value past the n inputs, so an out that is also in needs room for n + 1.
  out[n] = {z0.re - z0.im, 0.0f};
}

void RealPreInverse(FftComplex* out, const FftComplex* in, const FftComplex* twiddles, uint32_t n) {
  // Undoes PostPair without its factor 0.5, so the result is twice the half-length spectrum. It
  // reads in[n] at k = 0, so in holds n + 1 values, and out must be separate, since later rounds
  // read the low entries again. With in = {10, -2+2i, -2} and twiddles[0] = i, out[0] is 8 + 12i,
  // twice 4 + 6i.
  for (uint32_t k = 0; k < n; ++k) {
    const FftComplex mirror = Conj(in[n - k]);
    out[k] = Add(Add(in[k], mirror), Mul(twiddles[k], Sub(in[k], mirror)));
  }
}

}  // namespace tsr::fft::scalar
