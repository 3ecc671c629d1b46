// A complex FFT of 1024 and 4096 points, forward then inverse, through our plans against FFTW
// (single precision, FFTW_MEASURE plans) and KissFFT (float), on the same input.

#include <fftw3.h>
#include <kissfft/kiss_fft.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "audio/dsp/fft/fft_plan.h"

namespace {

// Times a forward and then an inverse transform of one fixed synthetic signal, once for each of
// three FFT implementations. Each benchmark builds its plans and buffers before the timed loop,
// runs the pair of transforms inside it, and afterwards tests one sample of the last round trip.
// The tests expect the input multiplied by n, since neither direction divides by the length. The
// signal depends only on the index, so all three libraries get the same points.
std::vector<tsr::FftComplex> Signal(uint32_t n) {
  std::vector<tsr::FftComplex> x(n);
  for (uint32_t j = 0; j < n; ++j) {
    x[j] = {static_cast<float>(std::sin(0.37 * j)), static_cast<float>(std::cos(0.11 * j))};
  }
  return x;
}

void BM_FftTsr(benchmark::State& state) {
  const auto n = static_cast<uint32_t>(state.range(0));
  tsr::FftPlan forward(n, tsr::FftPlan::kForward);
  tsr::FftPlan inverse(n, tsr::FftPlan::kInverse);
  const std::vector<tsr::FftComplex> x = Signal(n);
  std::vector<tsr::FftComplex> spectrum(n);
  std::vector<tsr::FftComplex> back(n);
  for (auto _ : state) {
    forward.Execute(x.data(), spectrum.data());
    inverse.Execute(spectrum.data(), back.data());
    benchmark::DoNotOptimize(back.data());
  }
  // With n = 1024, x[3].re is sin(1.11), about 0.896, so back[3].re should be near 917, with 1.024
  // allowed for rounding.
  if (std::fabs(back[3].re - n * x[3].re) > 1e-3f * n) state.SkipWithError("wrong result");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}

void BM_FftFftw(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  auto* in = fftwf_alloc_complex(n);
  auto* spectrum = fftwf_alloc_complex(n);
  auto* back = fftwf_alloc_complex(n);
  // Each plan is tied to the arrays named here, so these must stay allocated while it is executed.
  // The transform is out of place and leaves `in` intact, so one fill serves every iteration.
  fftwf_plan forward = fftwf_plan_dft_1d(n, in, spectrum, FFTW_FORWARD, FFTW_MEASURE);
  fftwf_plan inverse = fftwf_plan_dft_1d(n, spectrum, back, FFTW_BACKWARD, FFTW_MEASURE);
  const std::vector<tsr::FftComplex> x = Signal(static_cast<uint32_t>(n));
  std::memcpy(in, x.data(), sizeof(fftwf_complex) * n);  // after planning: MEASURE overwrites
  for (auto _ : state) {
    fftwf_execute(forward);
    fftwf_execute(inverse);
    benchmark::DoNotOptimize(back);
  }
  if (std::fabs(back[3][0] - n * x[3].re) > 1e-3f * n) state.SkipWithError("wrong result");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(inverse);
  fftwf_free(in);
  fftwf_free(spectrum);
  fftwf_free(back);
}

void BM_FftKiss(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  kiss_fft_cfg forward = kiss_fft_alloc(n, 0, nullptr, nullptr);
  kiss_fft_cfg inverse = kiss_fft_alloc(n, 1, nullptr, nullptr);
  const std::vector<tsr::FftComplex> x = Signal(static_cast<uint32_t>(n));
  std::vector<kiss_fft_cpx> in(n);
  std::vector<kiss_fft_cpx> spectrum(n);
  std::vector<kiss_fft_cpx> back(n);
  // The raw copy relies on FftComplex and kiss_fft_cpx both being two adjacent floats, real part
  // first.
  std::memcpy(in.data(), x.data(), sizeof(kiss_fft_cpx) * n);
  for (auto _ : state) {
    kiss_fft(forward, in.data(), spectrum.data());
    kiss_fft(inverse, spectrum.data(), back.data());
    benchmark::DoNotOptimize(back.data());
  }
  if (std::fabs(back[3].r - n * x[3].re) > 1e-3f * n) state.SkipWithError("wrong result");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
  kiss_fft_free(forward);
  kiss_fft_free(inverse);
}

BENCHMARK(BM_FftTsr)->Arg(1024)->Arg(4096);
BENCHMARK(BM_FftFftw)->Arg(1024)->Arg(4096);
BENCHMARK(BM_FftKiss)->Arg(1024)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
