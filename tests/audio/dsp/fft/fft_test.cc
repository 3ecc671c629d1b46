/*
 * Checks the FFT at three levels: the tables that describe the kernels, single kernels on small
 * inputs, and whole plans against a direct DFT in double precision. SSE and scalar versions are
 * tested both against that reference and against each other. Neither direction scales its result,
 * so a forward and an inverse transform together return n times the input. Random inputs come from
 * fixed seeds, so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "audio/dsp/fft/fft_kernels.h"
#include "audio/dsp/fft/fft_plan.h"

namespace tsr {
namespace {

using Cd = std::complex<double>;

// The reference: sums every input times its root of unity, which takes n * n steps. The roots
// repeat after n, so j * k is reduced modulo n and n of them are enough: for n = 4, j = k = 3 uses
// roots[9 % 4] = roots[1]. The result is not scaled in either direction.
std::vector<Cd> NaiveDft(const std::vector<FftComplex>& x, bool inverse) {
  const size_t n = x.size();
  const double sign = inverse ? 2.0 : -2.0;
  std::vector<Cd> roots(n);
  for (size_t m = 0; m < n; ++m) roots[m] = std::polar(1.0, sign * M_PI * double(m) / n);
  std::vector<Cd> out(n);
  for (size_t k = 0; k < n; ++k) {
    Cd sum = 0.0;
    for (size_t j = 0; j < n; ++j) sum += Cd(x[j].re, x[j].im) * roots[(j * k) % n];
    out[k] = sum;
  }
  return out;
}

std::vector<FftComplex> RandomSignal(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<FftComplex> x(n);
  // Braces evaluate left to right, so the real part is drawn before the imaginary part and a seed
  // gives one fixed signal.
  for (FftComplex& c : x) c = {value(random), value(random)};
  return x;
}

// The largest magnitude, or 0 for no values. Tolerances are scaled by it because float rounding
// errors grow with the size of the spectrum.
double Peak(const std::vector<Cd>& v) {
  double peak = 0.0;
  for (const Cd& c : v) peak = std::max(peak, std::abs(c));
  return peak;
}

// Finds the first kernel that matches all four properties; flags must be equal, not merely
// contained.
const FftPassEntry& Entry(uint32_t radix, uint32_t kind, uint32_t flags, bool strided = false) {
  for (uint32_t i = 0; i < kFftPassEntryCount; ++i) {
    const FftPassEntry& e = FftPassKernels()[i];
    if (e.is_strided() == strided && e.radix() == radix && e.kind() == kind && e.flags() == flags) {
      return e;
    }
  }
  // Records a failure without stopping the test. Entry 0 is returned only so that the reference is
  // valid.
  ADD_FAILURE() << "no entry " << radix << " " << kind << " " << std::hex << flags;
  return FftPassKernels()[0];
}

TEST(FftKernelsTest, TheDescriptorTablesListEveryKernel) {
  uint32_t sse = 0;
  for (uint32_t i = 0; i < kFftPassEntryCount; ++i) {
    const FftPassEntry& e = FftPassKernels()[i];
    // Single-block entries come first in the table and strided ones after them, with no mixing.
    EXPECT_EQ(e.is_strided(), i >= kFftSingleBlockEntryCount) << i;
    EXPECT_TRUE(e.single != nullptr || e.strided != nullptr) << i;
    const bool is_sse = (e.flags() & kFftSse) != 0;
    sse += is_sse;
    // An SSE kernel handles two complex values at a time, a scalar one handles one. Strided
    // entries hold that number directly, single-block entries hold it times the radix: 16 / 8 = 2
    // for the SSE radix-8 pass below.
    const uint32_t lanes = is_sse ? 2 : 1;
    EXPECT_EQ(e.is_strided() ? e.values[1] : e.values[1] / e.radix(), lanes) << i;
  }
  EXPECT_EQ(sse, 21u);
  EXPECT_EQ(Entry(8, kFftFirstPass, 0x12000002).values[1], 16u);
  EXPECT_EQ(Entry(2, kFftTwiddlePass, 0x2).values[3], 4u);
  EXPECT_EQ(Entry(2, kFftTwiddlePass, 0x2, true).values[4], 2u);
  // The order matters as well as the flags: the two multiplies come first, then three SSE
  // real-data steps, then their scalar versions in the same order. The tests below pick kernels by
  // these positions.
  const uint32_t pointwise_flags[] = {0,          0,          0x00010002, 0x04000002,
                                      0x08000002, 0x00010000, 0x04000000, 0x08000000};
  for (uint32_t i = 0; i < kFftPointwiseEntryCount; ++i) {
    EXPECT_EQ(FftPointwiseKernels()[i].flags, pointwise_flags[i]) << i;
  }
}

TEST(FftKernelsTest, FirstPassesOnImpulses) {
  const FftComplex* forward = FftScalarConstants(false);
  const FftComplex* inverse = FftScalarConstants(true);
  const struct {
    FftPassKernel kernel;
    const FftComplex* table;
    std::vector<FftComplex> in;
    // An impulse at index 0 gives a flat spectrum. One at index 1 gives the roots themselves: 1,
    // -i, -1, i forward, and their conjugates for the inverse.
    std::vector<FftComplex> out;
  } cases[] = {
      {Entry(4, kFftFirstPass, 0x12000000).single,
       forward,
       {{1, 0}, {0, 0}, {0, 0}, {0, 0}},
       {{1, 0}, {1, 0}, {1, 0}, {1, 0}}},
      {Entry(4, kFftFirstPass, 0x12000000).single,
       forward,
       {{0, 0}, {1, 0}, {0, 0}, {0, 0}},
       {{1, 0}, {0, -1}, {-1, 0}, {0, 1}}},
      {Entry(4, kFftFirstPass, 0x01000000).single,
       inverse,
       {{0, 0}, {1, 0}, {0, 0}, {0, 0}},
       {{1, 0}, {0, 1}, {-1, 0}, {0, -1}}},
      // Zero-padded radix 2 reads the lower half only and copies each value to both outputs.
      {Entry(2, kFftFirstPass, 0x00020000).single,
       forward,
       {{1, 2}, {3, 4}, {9, 9}, {9, 9}},
       {{1, 2}, {1, 2}, {3, 4}, {3, 4}}},
  };
  for (const auto& c : cases) {
    std::vector<FftComplex> out(4);
    // All cases cover 4 points, so radix 4 is a whole transform, while radix 2 is just the first
    // of two passes.
    c.kernel(out.data(), c.in.data(), c.table, 1, 4);
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_NEAR(out[k].re, c.out[k].re, 1e-7f) << k;
      EXPECT_NEAR(out[k].im, c.out[k].im, 1e-7f) << k;
    }
  }
}

TEST(FftKernelsTest, MultiplyAndScale) {
  for (uint32_t i = 0; i < 2; ++i) {
    std::vector<FftComplex> a = {{1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}};
    const std::vector<FftComplex> b(5, {3, 4});
    // The output is also the first input, so this covers working in place. (1 + 2i)(3 + 4i) = -5 +
    // 10i, and the scale of 0.5 makes it -2.5 + 5i. Five elements make the count odd.
    FftPointwiseKernels()[i].multiply(a.data(), a.data(), b.data(), 0.5f, 5);
    for (const FftComplex& v : a) {
      EXPECT_EQ(v.re, -2.5f);
      EXPECT_EQ(v.im, 5.0f);
    }
  }
}

TEST(FftPlanTest, MatchesANaiveDftAndInvertsForEverySize) {
  for (bool sse : {true, false}) {
    // Covers every power of two up to 4096, so that each way of splitting a size in this range
    // into passes is run.
    for (uint32_t n = 2; n <= 4096; n *= 2) {
      SCOPED_TRACE(testing::Message() << "n " << n << " sse " << sse);
      const std::vector<FftComplex> x = RandomSignal(n, n);
      FftPlan forward(n, FftPlan::kForward, sse);
      FftPlan inverse(n, FftPlan::kInverse, sse);
      ASSERT_TRUE(forward.valid());
      std::vector<FftComplex> spectrum(n);
      forward.Execute(x.data(), spectrum.data());
      const std::vector<Cd> expected = NaiveDft(x, false);
      const double tolerance = 1e-5 * Peak(expected);
      for (uint32_t k = 0; k < n; ++k) {
        ASSERT_NEAR(spectrum[k].re, expected[k].real(), tolerance) << k;
        ASSERT_NEAR(spectrum[k].im, expected[k].imag(), tolerance) << k;
      }
      std::vector<FftComplex> back(spectrum);
      inverse.Execute(back.data(), back.data());  // in place
      for (uint32_t k = 0; k < n; ++k) {
        // The inverse does not divide by n, so the input comes back n times as large and the
        // tolerance grows with it.
        ASSERT_NEAR(back[k].re, n * x[k].re, 1e-5 * n) << k;
        ASSERT_NEAR(back[k].im, n * x[k].im, 1e-5 * n) << k;
      }
    }
  }
  // A size that is no power of two, or one above the maximum, gives a plan that reports itself
  // invalid.
  EXPECT_FALSE(FftPlan(1000, FftPlan::kForward).valid());
  EXPECT_FALSE(FftPlan(FftPlan::kMaxPoints * 2, FftPlan::kForward).valid());
}

TEST(FftPlanTest, ACosineLandsInItsTwoBins) {
  constexpr uint32_t kN = 1024;
  std::vector<FftComplex> x(kN);
  for (uint32_t j = 0; j < kN; ++j) {
    x[j] = {static_cast<float>(std::cos(2.0 * M_PI * 50.0 * j / kN)), 0.0f};
  }
  for (bool sse : {true, false}) {
    FftPlan plan(kN, FftPlan::kForward, sse);
    std::vector<FftComplex> spectrum(kN);
    plan.Execute(x.data(), spectrum.data());
    for (uint32_t k = 0; k < kN; ++k) {
      const float magnitude = std::hypot(spectrum[k].re, spectrum[k].im);
      // A real cosine of 50 cycles splits evenly between bin 50 and its mirror 1024 - 50 = 974,
      // each with 1024 / 2 = 512. The other bins must stay near zero.
      if (k == 50 || k == 974) {
        EXPECT_NEAR(magnitude, 512.0f, 1e-3f) << k;
      } else {
        EXPECT_LT(magnitude, 1e-3f) << k;
      }
    }
  }
}

TEST(FftPlanTest, SseAndScalarAgree) {
  for (uint32_t n : {8u, 64u, 1024u, 4096u}) {
    const std::vector<FftComplex> x = RandomSignal(n, 7 * n);
    FftPlan sse(n, FftPlan::kForward, true);
    FftPlan scalar(n, FftPlan::kForward, false);
    std::vector<FftComplex> a(n);
    std::vector<FftComplex> b(n);
    sse.Execute(x.data(), a.data());
    scalar.Execute(x.data(), b.data());
    float peak = 0.0f;
    for (const FftComplex& c : b) peak = std::max(peak, std::hypot(c.re, c.im));
    for (uint32_t k = 0; k < n; ++k) {
      // The allowed difference is relative to the largest scalar result, as small bins carry
      // rounding errors from the large ones.
      ASSERT_NEAR(a[k].re, b[k].re, 1e-5f * peak) << n << " " << k;
      ASSERT_NEAR(a[k].im, b[k].im, 1e-5f * peak) << n << " " << k;
    }
  }
}

TEST(FftPlanTest, RealDataStepsMatchTheFullRealDft) {
  for (bool sse : {true, false}) {
    for (uint32_t n : {4u, 8u, 16u, 256u, 2048u}) {
      SCOPED_TRACE(testing::Message() << "n " << n << " sse " << sse);
      std::mt19937 random(n);
      std::uniform_real_distribution<float> value(-1.0f, 1.0f);
      std::vector<float> x(n);
      std::vector<FftComplex> as_complex(n);
      for (uint32_t j = 0; j < n; ++j) {
        x[j] = value(random);
        // The reference works on complex data, so the real samples are given a zero imaginary
        // part.
        as_complex[j] = {x[j], 0.0f};
      }
      const std::vector<Cd> expected = NaiveDft(as_complex, false);
      const double tolerance = 1e-5 * Peak(expected);
      RealFftPlan plan(n, sse);
      ASSERT_TRUE(plan.valid());
      std::vector<FftComplex> full(n);
      plan.ForwardFull(x.data(), full.data());
      // Real input gives a spectrum whose upper half is the conjugate of the lower, so n / 2 + 1
      // bins hold all of it. For n = 8 these are bins 0 to 4.
      std::vector<FftComplex> half(n / 2 + 1);
      plan.ForwardHalf(x.data(), half.data());
      for (uint32_t k = 0; k < n; ++k) {
        ASSERT_NEAR(full[k].re, expected[k].real(), tolerance) << k;
        ASSERT_NEAR(full[k].im, expected[k].imag(), tolerance) << k;
        if (k <= n / 2) {
          ASSERT_NEAR(half[k].re, expected[k].real(), tolerance) << k;
          ASSERT_NEAR(half[k].im, expected[k].imag(), tolerance) << k;
        }
      }
      std::vector<float> back(n);
      // Rebuilds the samples from the half spectrum alone, again n times as large.
      plan.Inverse(half.data(), back.data());
      for (uint32_t j = 0; j < n; ++j) ASSERT_NEAR(back[j], n * x[j], 1e-5 * n) << j;
    }
  }
}

TEST(FftKernelsTest, StridedPassesRunABatchOfInterleavedTransforms) {
  // Three 8-point transforms interleaved (count 3, stride 3): a radix-8 first pass is the whole
  // transform for each.
  constexpr uint32_t kCount = 3;
  const std::vector<FftComplex> x = RandomSignal(8 * kCount, 99);
  // The SSE and the scalar version of the same pass.
  for (uint32_t flags : {0x02000002u, 0x02000000u}) {
    const FftPassEntry& entry = Entry(8, kFftFirstPass, flags, true);
    std::vector<FftComplex> out(8 * kCount);
    entry.strided(out.data(), x.data(), FftScalarConstants(false), 1, kCount, kCount, 8);
    for (uint32_t e = 0; e < kCount; ++e) {
      std::vector<FftComplex> one(8);
      // Value j of transform e lies at j * 3 + e, so this gathers one transform for the reference.
      // The outputs are interleaved in the same way.
      for (uint32_t j = 0; j < 8; ++j) one[j] = x[j * kCount + e];
      const std::vector<Cd> expected = NaiveDft(one, false);
      for (uint32_t k = 0; k < 8; ++k) {
        EXPECT_NEAR(out[k * kCount + e].re, expected[k].real(), 1e-5) << e << " " << k;
        EXPECT_NEAR(out[k * kCount + e].im, expected[k].imag(), 1e-5) << e << " " << k;
      }
    }
  }
}

TEST(FftKernelsTest, EverySseKernelMatchesItsScalarTwin) {
  constexpr uint32_t kN = 64;
  constexpr uint32_t kL = 8;
  constexpr uint32_t kCount = 5;  // odd: the SSE strided kernels leave one element to scalar
  // One more than kCount, so each group of six has a slot that belongs to no transform.
  constexpr uint32_t kStride = 6;
  // Random values serve as twiddles: the test compares the arithmetic of two kernels, so the
  // result need not be a real transform.
  const std::vector<FftComplex> table = RandomSignal(7 * kL, 1);
  const std::vector<FftComplex> x = RandomSignal(kN * kStride, 2);
  const FftPassEntry* entries = FftPassKernels();
  for (uint32_t i = 0; i < kFftPassEntryCount; ++i) {
    const FftPassEntry& sse = entries[i];
    if ((sse.flags() & kFftSse) == 0) continue;
    // Clearing the SSE flag gives the flags of the scalar version. If there is none, Entry reports
    // the failure.
    const FftPassEntry& scalar =
        Entry(sse.radix(), sse.kind(), sse.flags() & ~kFftSse, sse.is_strided());
    SCOPED_TRACE(testing::Message() << "entry " << i);
    const bool inverse = (sse.flags() & kFftInverse) != 0;
    const bool constants = sse.kind() != kFftTwiddlePass;
    // Twiddle passes read the caller's table; the others use fixed constants, which differ between
    // forward and inverse.
    const FftComplex* t = constants ? FftScalarConstants(inverse) : table.data();
    // Quarter-turn passes run with 2 here, other passes on constants with 1, and twiddle passes
    // with 8.
    const uint32_t sub = sse.kind() == kFftQuarterTurnPass ? 2 : constants ? 1 : kL;
    // Both outputs start at zero and are compared in full, so a write by only one kernel into the
    // unused slots shows up too.
    std::vector<FftComplex> a(kN * kStride, {0, 0});
    std::vector<FftComplex> b(kN * kStride, {0, 0});
    if (sse.is_strided()) {
      sse.strided(a.data(), x.data(), t, sub, kCount, kStride, kN);
      scalar.strided(b.data(), x.data(), t, sub, kCount, kStride, kN);
    } else {
      sse.single(a.data(), x.data(), t, sub, kN);
      scalar.single(b.data(), x.data(), t, sub, kN);
    }
    for (size_t k = 0; k < a.size(); ++k) {
      ASSERT_NEAR(a[k].re, b[k].re, 1e-5f) << k;
      ASSERT_NEAR(a[k].im, b[k].im, 1e-5f) << k;
    }
  }
  // The real-data steps and the multiply, both versions on one input.
  const std::vector<FftComplex> twiddles = RandomSignal(kN, 3);
  // Entries 2 to 4 are the SSE steps, and adding 3 gives the scalar version of each. The count of
  // 63 is odd, so it does not divide into pairs.
  for (uint32_t i = 2; i < 5; ++i) {
    std::vector<FftComplex> a(2 * kN, {0, 0});
    std::vector<FftComplex> b(2 * kN, {0, 0});
    FftPointwiseKernels()[i].real(a.data(), x.data(), twiddles.data(), kN - 1);
    FftPointwiseKernels()[i + 3].real(b.data(), x.data(), twiddles.data(), kN - 1);
    for (size_t k = 0; k < a.size(); ++k) {
      ASSERT_NEAR(a[k].re, b[k].re, 1e-5f) << i << " " << k;
      ASSERT_NEAR(a[k].im, b[k].im, 1e-5f) << i << " " << k;
    }
  }
}

}  // namespace
}  // namespace tsr
