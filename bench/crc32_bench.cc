// Our CRC-32 (through Crc32 with the folding path, and the byte path alone)
// against zlib's crc32, over the same buffers.

#include <zlib.h>

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "system/codec/crc32.h"
#include "system/codec/internal/crc32_internal.h"

namespace {

// Built once, on the first call, and shared by all sizes; size does not change the result.
const std::vector<uint8_t>& Buffer(size_t size) {
  static std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> b((16u << 20) + 64);
    uint32_t x = 1;
    for (auto& v : b) v = static_cast<uint8_t>((x = x * 214013 + 2531011) >> 16);
    return b;
  }();
  return bytes;
}

template <typename Fn>
void Run(benchmark::State& state, Fn crc) {
  const size_t size = static_cast<size_t>(state.range(0));
  const uint8_t* data = Buffer(size).data() + 1;  // callers' data is rarely aligned
  for (auto _ : state) {
    // Makes the compiler treat the input as possibly changed, so it can't compute the checksum
    // once outside the loop.
    benchmark::DoNotOptimize(data);
    benchmark::DoNotOptimize(crc(data, size));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void BM_Crc32Tsr(benchmark::State& state) {
  // Run is still entered after this, but its loop makes no iterations once the state is marked as
  // skipped.
  if (!tsr::crc32_internal::CpuHasClmul()) state.SkipWithError("no PCLMULQDQ");
  Run(state, [](const uint8_t* data, size_t size) {
    tsr::Crc32 crc;
    crc.Init(0);
    crc.Update(data, size);
    return crc.Final();
  });
}

void BM_Crc32TsrBytePath(benchmark::State& state) {
  Run(state, [](const uint8_t* data, size_t size) {
    // The table routine works on the raw register, so both inversions are done here; zlib does
    // them itself.
    return ~tsr::crc32_internal::UpdateByTable(~0u, data, size);
  });
}

void BM_Crc32Zlib(benchmark::State& state) {
  Run(state, [](const uint8_t* data, size_t size) {
    return static_cast<uint32_t>(crc32_z(0, data, size));
  });
}

void Sizes(benchmark::internal::Benchmark* b) {
  // Run starts one byte into Buffer, so a size may be at most 16 MiB + 63; the largest here is 16
  // MiB.
  for (int64_t size : {16, 64, 256, 4 << 10, 64 << 10, 1 << 20, 16 << 20}) b->Arg(size);
}

BENCHMARK(BM_Crc32Tsr)->Apply(Sizes);
BENCHMARK(BM_Crc32Zlib)->Apply(Sizes);
BENCHMARK(BM_Crc32TsrBytePath)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
