// The SSE kernels: two complex values per register, unaligned loads and stores, sign masks for
// the quarter turns and conjugates. They are separate routines per direction.

#include <emmintrin.h>

#include "audio/dsp/fft/internal/fft_kernel_list.h"

namespace tsr::fft::sse {
namespace {

using V = __m128;

inline V Load(const FftComplex* p) {
  return _mm_loadu_ps(&p->re);
}
inline void Store(FftComplex* p, V v) {
  _mm_storeu_ps(&p->re, v);
}
// Repeats one value in both halves, for passes where both elements of a register share a twiddle.
inline V Dup(FftComplex c) {
  return _mm_setr_ps(c.re, c.im, c.re, c.im);
}
// Negative zero has just the sign bit set, so an XOR with this mask flips the sign of the real
// parts and leaves the imaginary parts alone.
inline V NegateRe() {
  return _mm_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f);
}
inline V NegateIm() {
  return _mm_setr_ps(0.0f, -0.0f, 0.0f, -0.0f);
}
// Exchanges the real and imaginary part within each value; SwapHalves exchanges the two values and
// keeps their parts in order.
inline V Swap(V a) {
  return _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1));
}
inline V SwapHalves(V a) {
  return _mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 0, 3, 2));
}
inline V Conj(V a) {
  return _mm_xor_ps(a, NegateIm());
}

inline V Mul(V a, V b) {
  // Spreads the real parts of b, then its imaginary parts, over both lanes of each value. The a *
  // re product gives (ar br, ai br) and the swapped one (ai bi, ar bi); the sign mask turns their
  // sum into the complex product.
  const V re = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 2, 0, 0));
  const V im = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 3, 1, 1));
  return _mm_add_ps(_mm_mul_ps(a, re), _mm_xor_ps(_mm_mul_ps(Swap(a), im), NegateRe()));
}

// A twiddle prepared once for several products: its real parts in both lanes of each value and
// its imaginary parts with the sign the swapped product needs.
struct Twiddles {
  V re;
  V im;
};

// Moves the sign flip from the product to the twiddle, so it is paid once even where w[0] serves
// four products of a radix-8 butterfly.
inline Twiddles Prepare(V w) {
  return {_mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 2, 0, 0)),
          _mm_xor_ps(_mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 3, 1, 1)), NegateRe())};
}

inline V Mul(const Twiddles& w, V a) {
  return _mm_add_ps(_mm_mul_ps(a, w.re), _mm_mul_ps(Swap(a), w.im));
}

// x * (-i) forward, x * (+i) inverse, without a multiplication.
template <bool kInverse>
inline V Rotate(V a) {
  // Forward, 1 + 2i becomes 2 - i: the parts are swapped and the new imaginary part is negated.
  // The inverse negates the new real part and gives -2 + i.
  return _mm_xor_ps(Swap(a), kInverse ? NegateRe() : NegateIm());
}

// x * (sqrt(2)/2)(1 -+ i): the eighth turn of the direction.
template <bool kInverse>
inline V Eighth(V a) {
  // a plus its quarter turn is a * (1 -+ i), which is sqrt(2) too long; the factor brings it back
  // to unit length.
  const V half_root = _mm_set1_ps(0.70710677f);
  return _mm_mul_ps(_mm_add_ps(a, Rotate<kInverse>(a)), half_root);
}

// A first-pass butterfly: every twiddle is 1, a quarter turn or an eighth turn.
template <int R, bool kInverse>
inline void FirstButterfly(const V* x, V* y) {
  // Follows the same levels as the scalar Butterfly, with the products by 1 left out and the rest
  // done by swaps and sign flips. Results come out in natural order.
  if constexpr (R == 2) {
    y[0] = _mm_add_ps(x[0], x[1]);
    y[1] = _mm_sub_ps(x[0], x[1]);
  } else if constexpr (R == 4) {
    const V a = _mm_add_ps(x[0], x[2]);
    const V a2 = _mm_sub_ps(x[0], x[2]);
    const V e = _mm_add_ps(x[1], x[3]);
    const V e2 = Rotate<kInverse>(_mm_sub_ps(x[1], x[3]));
    y[0] = _mm_add_ps(a, e);
    y[2] = _mm_sub_ps(a, e);
    y[1] = _mm_add_ps(a2, e2);
    y[3] = _mm_sub_ps(a2, e2);
  } else {
    V p[4];
    V q[4];
    for (int m = 0; m < 4; ++m) {
      p[m] = _mm_add_ps(x[m], x[m + 4]);
      q[m] = _mm_sub_ps(x[m], x[m + 4]);
    }
    V r[2][4];
    for (int g = 0; g < 2; ++g) {
      const V tq = Rotate<kInverse>(q[g + 2]);
      r[g][0] = _mm_add_ps(p[g], p[g + 2]);
      r[g][2] = _mm_sub_ps(p[g], p[g + 2]);
      r[g][1] = _mm_add_ps(q[g], tq);
      r[g][3] = _mm_sub_ps(q[g], tq);
    }
    // The eighth turns w8^0 to w8^3. The last is built as an eighth turn followed by a quarter
    // turn, which forward gives (-1 - i) * sqrt(2)/2.
    const V t[4] = {r[1][0], Eighth<kInverse>(r[1][1]), Rotate<kInverse>(r[1][2]),
                    Rotate<kInverse>(Eighth<kInverse>(r[1][3]))};
    for (int j = 0; j < 4; ++j) {
      y[j] = _mm_add_ps(r[0][j], t[j]);
      y[j + 4] = _mm_sub_ps(r[0][j], t[j]);
    }
  }
}

// A twiddle-pass butterfly with the R - 1 twiddle vectors of the levels.
template <int R>
inline void TwiddleButterfly(const V* x, const Twiddles* w, V* y) {
  // Has to use w in the same order as the scalar Butterfly, because both read the same tables and
  // an odd strided element is finished by the scalar kernel.
  if constexpr (R == 2) {
    const V t = Mul(w[0], x[1]);
    y[0] = _mm_add_ps(x[0], t);
    y[1] = _mm_sub_ps(x[0], t);
  } else if constexpr (R == 4) {
    const V t2 = Mul(w[0], x[2]);
    const V t3 = Mul(w[0], x[3]);
    const V a = _mm_add_ps(x[0], t2);
    const V a2 = _mm_sub_ps(x[0], t2);
    const V u = Mul(w[1], _mm_add_ps(x[1], t3));
    const V v = Mul(w[2], _mm_sub_ps(x[1], t3));
    y[0] = _mm_add_ps(a, u);
    y[2] = _mm_sub_ps(a, u);
    y[1] = _mm_add_ps(a2, v);
    y[3] = _mm_sub_ps(a2, v);
  } else {
    V p[4];
    V q[4];
    for (int m = 0; m < 4; ++m) {
      const V t = Mul(w[0], x[m + 4]);
      p[m] = _mm_add_ps(x[m], t);
      q[m] = _mm_sub_ps(x[m], t);
    }
    V r[2][4];
    for (int g = 0; g < 2; ++g) {
      const V tp = Mul(w[1], p[g + 2]);
      const V tq = Mul(w[2], q[g + 2]);
      r[g][0] = _mm_add_ps(p[g], tp);
      r[g][2] = _mm_sub_ps(p[g], tp);
      r[g][1] = _mm_add_ps(q[g], tq);
      r[g][3] = _mm_sub_ps(q[g], tq);
    }
    for (int j = 0; j < 4; ++j) {
      const V t = Mul(w[3 + j], r[1][j]);
      y[j] = _mm_add_ps(r[0][j], t);
      y[j + 4] = _mm_sub_ps(r[0][j], t);
    }
  }
}

// A first pass over two consecutive positions i, i + 1: their outputs are R values apart.
template <int R, bool kInverse, bool kZeroPadded>
void First(FftComplex* out, const FftComplex* in, uint32_t n) {
  // The block must be even, so n has to be a multiple of 2R; there is no scalar remainder here.
  // Out must not overlap in.
  const uint32_t block = n / R;
  for (uint32_t i = 0; i < block; i += 2) {
    V x[R];
    V y[R];
    for (int m = 0; m < R; ++m) {
      // The zero-padded form does not load the upper half, so in may end after n / 2 points.
      x[m] = kZeroPadded && m >= R / 2 ? _mm_setzero_ps() : Load(in + i + m * block);
    }
    FirstButterfly<R, kInverse>(x, y);
    for (int q = 0; q < R; ++q) {
      // Register q holds result q of both positions, which belong to different groups of R. For R
      // = 4 and i = 2 the low half goes to out[8 + q] and the high half to out[12 + q].
      _mm_storel_pi(reinterpret_cast<__m64*>(out + R * i + q), y[q]);
      _mm_storeh_pi(reinterpret_cast<__m64*>(out + R * (i + 1) + q), y[q]);
    }
  }
}

// A twiddle pass over two consecutive positions of one sub-transform (L is even).
template <int R>
void Twiddle(FftComplex* out, const FftComplex* in, const FftComplex* table, uint32_t L,
             uint32_t n) {
  // The block must be a multiple of L, and L must be even and nonzero: with L = 0 the outer loop
  // would not advance.
  const uint32_t block = n / R;
  // Sub-transforms one after another: no division for the position within one.
  for (uint32_t b = 0; b < block; b += L) {
    for (uint32_t c = 0; c < L; c += 2) {
      const uint32_t i = b + c;
      Twiddles w[R - 1];
      // Loads the twiddles of columns c and c + 1 together, matching the two positions in each
      // register.
      for (int row = 0; row < R - 1; ++row) w[row] = Prepare(Load(table + row * L + c));
      V x[R];
      V y[R];
      for (int m = 0; m < R; ++m) x[m] = Load(in + i + m * block);
      TwiddleButterfly<R>(x, w, y);
      // Neighbouring positions of a sub-transform stay neighbours in the output, so a whole
      // register is stored. For R = 4, L = 4 and n = 32, b = 4 and c = 2 read from in[6 + 8m] and
      // write from out[18 + 4q].
      for (int q = 0; q < R; ++q) Store(out + R * b + c + q * L, y[q]);
    }
  }
}

template <bool kInverse>
void Quarter(FftComplex* out, const FftComplex* in, uint32_t n) {
  // The radix-2 twiddle pass for L = 2, whose only twiddles are 1 and the quarter turn. The block
  // must be even, so n is a multiple of 4.
  const uint32_t block = n / 2;
  for (uint32_t i = 0; i < block; i += 2) {
    const V x0 = Load(in + i);
    const V x1 = Load(in + i + block);
    // Twiddle 1 for the first value of the pair, the quarter turn for the second.
    const V t = _mm_shuffle_ps(x1, Rotate<kInverse>(x1), _MM_SHUFFLE(3, 2, 1, 0));
    // i is the start of a sub-transform, so the sums go to 2i and 2i + 1 and the differences two
    // places on: for n = 8, i = 2 fills out[4] to out[7].
    Store(out + 2 * i, _mm_add_ps(x0, t));
    Store(out + 2 * i + 2, _mm_sub_ps(x0, t));
  }
}

// Strided passes run two elements of the points' vectors per register; an odd last element is
// left to the scalar kernel.
template <int R, bool kFirst, bool kInverse>
void Strided(FftComplex* out, const FftComplex* in, const FftComplex* table, uint32_t L,
             uint32_t count, uint32_t stride, uint32_t n) {
  const uint32_t block = n / R;
  // A first pass is the case L = 1, where c is 0 and b equals i, whatever L the caller passed.
  const uint32_t sub = kFirst ? 1 : L;
  // The register pairs two transforms of the batch, not two positions, so neither the block nor L
  // has to be even; only count matters, and 5 gives 4 here plus one left over.
  const uint32_t even = count & ~1u;
  for (uint32_t i = 0; i < block; ++i) {
    const uint32_t c = i % sub;
    const uint32_t b = i - c;
    Twiddles w[R - 1];
    if constexpr (!kFirst) {
      // Both elements are at the same point of their own transform and so take the same twiddle.
      for (int row = 0; row < R - 1; ++row) w[row] = Prepare(Dup(table[row * L + c]));
    }
    for (uint32_t e = 0; e < even; e += 2) {
      V x[R];
      V y[R];
      for (int m = 0; m < R; ++m) x[m] = Load(in + (i + m * block) * stride + e);
      if constexpr (kFirst) {
        FirstButterfly<R, kInverse>(x, y);
      } else {
        TwiddleButterfly<R>(x, w, y);
      }
      for (int q = 0; q < R; ++q) Store(out + (R * b + c + q * sub) * stride + e, y[q]);
    }
  }
  // With a count of 1 the loop above stores nothing and the scalar kernel does the whole pass.
  if (even == count) return;
  // The scalar first passes take their rotations from a table, while the caller's table is not
  // read by the vector first passes. The tail therefore fetches the constants of its own
  // direction; a twiddle tail keeps the caller's table.
  const FftComplex* constants = FftScalarConstants(kInverse);
  const FftComplex* scalar_table = kFirst ? constants : table;
  if constexpr (R == 8) {
    (kFirst ? scalar::StridedFirstForward8 : scalar::StridedTwiddle8)(
        out + even, in + even, scalar_table, L, 1, stride, n);
  } else if constexpr (R == 4) {
    (kFirst ? scalar::StridedFirstForward4 : scalar::StridedTwiddle4)(
        out + even, in + even, scalar_table, L, 1, stride, n);
  } else {
    (kFirst ? scalar::StridedFirst2 : scalar::StridedTwiddle2)(out + even, in + even, scalar_table,
                                                               L, 1, stride, n);
  }
}

}  // namespace

// The first and quarter-turn entry points ignore the table and the sub-length, as their rotations
// are compiled in. The parameters remain so that the signature fits FftPassKernel.
void FirstForward8(FftComplex* out, const FftComplex* in, const FftComplex*, uint32_t, uint32_t n) {
  First<8, false, false>(out, in, n);
}
void FirstForward4(FftComplex* out, const FftComplex* in, const FftComplex*, uint32_t, uint32_t n) {
  First<4, false, false>(out, in, n);
}
void FirstInverse8(FftComplex* out, const FftComplex* in, const FftComplex*, uint32_t, uint32_t n) {
  First<8, true, false>(out, in, n);
}
void FirstInverse4(FftComplex* out, const FftComplex* in, const FftComplex*, uint32_t, uint32_t n) {
  First<4, true, false>(out, in, n);
}
void First2(FftComplex* out, const FftComplex* in, const FftComplex*, uint32_t, uint32_t n) {
  First<2, false, false>(out, in, n);
}
void ZeroPaddedForward8(FftComplex* out, const FftComplex* in, const FftComplex*, uint32_t,
                        uint32_t n) {
  First<8, false, true>(out, in, n);
}
void ZeroPaddedForward4(FftComplex* out, const FftComplex* in, const FftComplex*, uint32_t,
                        uint32_t n) {
  First<4, false, true>(out, in, n);
}
void ZeroPadded2(FftComplex* out, const FftComplex* in, const FftComplex*, uint32_t, uint32_t n) {
  First<2, false, true>(out, in, n);
}
void QuarterForward2(FftComplex* out, const FftComplex* in, const FftComplex*, uint32_t,
                     uint32_t n) {
  Quarter<false>(out, in, n);
}
void QuarterInverse2(FftComplex* out, const FftComplex* in, const FftComplex*, uint32_t,
                     uint32_t n) {
  Quarter<true>(out, in, n);
}
// No separate inverse exists for twiddle passes: the table decides the direction.
void Twiddle8(FftComplex* out, const FftComplex* in, const FftComplex* table, uint32_t L,
              uint32_t n) {
  Twiddle<8>(out, in, table, L, n);
}
void Twiddle4(FftComplex* out, const FftComplex* in, const FftComplex* table, uint32_t L,
              uint32_t n) {
  Twiddle<4>(out, in, table, L, n);
}
void Twiddle2(FftComplex* out, const FftComplex* in, const FftComplex* table, uint32_t L,
              uint32_t n) {
  Twiddle<2>(out, in, table, L, n);
}

#define TSR_STRIDED(name, R, first, inverse)                                            \
  void name(FftComplex* out, const FftComplex* in, const FftComplex* table, uint32_t L, \
            uint32_t count, uint32_t stride, uint32_t n) {                              \
    Strided<R, first, inverse>(out, in, table, L, count, stride, n);                    \
  }
// In the rows below the first flag selects a first pass and the second the inverse rotation.
// StridedFirst2 serves both directions, since a radix-2 first pass has no rotation, and for the
// twiddle rows the second flag has no effect on the result.
TSR_STRIDED(StridedFirstForward8, 8, true, false)
TSR_STRIDED(StridedFirstForward4, 4, true, false)
TSR_STRIDED(StridedFirst2, 2, true, false)
TSR_STRIDED(StridedFirstInverse8, 8, true, true)
TSR_STRIDED(StridedFirstInverse4, 4, true, true)
TSR_STRIDED(StridedTwiddle8, 8, false, false)
TSR_STRIDED(StridedTwiddle4, 4, false, false)
TSR_STRIDED(StridedTwiddle2, 2, false, false)
#undef TSR_STRIDED

void MultiplyScale(FftComplex* out, const FftComplex* a, const FftComplex* b, float scale,
                   uint32_t n) {
  const V s = _mm_set1_ps(scale);
  uint32_t k = 0;
  for (; k + 2 <= n; k += 2) Store(out + k, _mm_mul_ps(Mul(Load(a + k), Load(b + k)), s));
  // An odd n leaves one value, which the scalar kernel finishes with the same formula.
  if (k < n) scalar::MultiplyScale(out + k, a + k, b + k, scale, n - k);
}

namespace {

template <bool kFull>
void Post(FftComplex* out, const FftComplex* in, const FftComplex* t, uint32_t n) {
  // The computation of the scalar PostPair, two k at a time. Out must not overlap in: past the
  // middle, the loop reads in[n - k] at indexes whose out values are already written.
  const FftComplex z0 = in[0];
  const V half = _mm_set1_ps(0.5f);
  uint32_t k = 1;
  auto one = [&](uint32_t at) {
    // The scalar step for one k, through the low lanes.
    const V z = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(in + at)));
    // _mm_load_sd brings in one complex value as 64 bits and clears the upper half, so nothing
    // beyond in[n - at] is touched.
    const V m = Conj(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(in + n - at))));
    const V tw = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(t + at)));
    const V g = _mm_add_ps(z, m);
    const V h = Mul(tw, _mm_sub_ps(z, m));
    _mm_storel_pi(reinterpret_cast<__m64*>(out + at), _mm_mul_ps(_mm_add_ps(g, h), half));
    if (kFull) {
      _mm_storel_pi(reinterpret_cast<__m64*>(out + n + at), _mm_mul_ps(_mm_sub_ps(g, h), half));
    }
  };
  // k = 1 is done alone and pairs follow from k = 2. With n = 8 the pairs 2-3, 4-5 and 6-7 finish
  // the range; with n = 7 the value at 6 is left for the last loop.
  if (k < n) one(k++);
  for (; k + 1 < n; k += 2) {
    const V z = Load(in + k);
    // The partners run downward while k runs upward, so the loaded pair is reversed: for n = 8 and
    // k = 2, in[5] and in[6] become in[6], in[5].
    const V m = Conj(SwapHalves(Load(in + n - k - 1)));
    const V g = _mm_add_ps(z, m);
    const V h = Mul(Load(t + k), _mm_sub_ps(z, m));
    Store(out + k, _mm_mul_ps(_mm_add_ps(g, h), half));
    if (kFull) Store(out + n + k, _mm_mul_ps(_mm_sub_ps(g, h), half));
  }
  for (; k < n; ++k) one(k);
  // Bin 0 and bin n come from z[0] alone, so out has to hold at least n + 1 values.
  out[0] = {z0.re + z0.im, 0.0f};
  out[n] = {z0.re - z0.im, 0.0f};
}

}  // namespace

void RealPostFull(FftComplex* out, const FftComplex* in, const FftComplex* twiddles, uint32_t n) {
  Post<true>(out, in, twiddles, n);
}

void RealPostHalf(FftComplex* out, const FftComplex* in, const FftComplex* twiddles, uint32_t n) {
  Post<false>(out, in, twiddles, n);
}

void RealPreInverse(FftComplex* out, const FftComplex* in, const FftComplex* twiddles, uint32_t n) {
  uint32_t k = 0;
  // The first round loads in[n - 1] and in[n], so in must hold n + 1 values. Out must be separate
  // from in, because the second half of the loop reads the low entries again. Nothing is halved,
  // so the result is twice the half-length spectrum, as in the scalar kernel.
  for (; k + 2 <= n; k += 2) {
    const V x = Load(in + k);
    const V m = Conj(SwapHalves(Load(in + n - k - 1)));
    Store(out + k, _mm_add_ps(_mm_add_ps(x, m), Mul(Load(twiddles + k), _mm_sub_ps(x, m))));
  }
  // Reached only for odd n, with k = n - 1 and in[1] as the partner.
  if (k < n) {
    FftComplex* rest = out + k;
    // One value left: the scalar formula.
    const FftComplex x = in[k];
    const FftComplex m{in[n - k].re, -in[n - k].im};
    const FftComplex d{x.re - m.re, x.im - m.im};
    const FftComplex t = twiddles[k];
    *rest = {x.re + m.re + t.re * d.re - t.im * d.im, x.im + m.im + t.re * d.im + t.im * d.re};
  }
}

}  // namespace tsr::fft::sse
