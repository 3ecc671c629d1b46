// Reading an LZ4 block stream through Lz4ReadBlocks (from a CBufferInputStream) against
// liblz4's LZ4_decompress_safe_continue called directly on the same blocks in memory.

#include <lz4.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "support/files/lz4_block_writer.h"
#include "system/codec/lz4_stream.h"
#include "system/io/stream.h"

namespace {

using tsr::test::Lz4Mode;

// One compressed block inside a Fixture's stream: data points just past the 4-byte header and size
// counts only the compressed bytes. It owns nothing and is usable only while that stream's buffer
// lives.
struct Block {
  const char* data;
  int size;
};

struct Fixture {
  std::vector<uint8_t> stream;
  std::vector<Block> blocks;  // parsed beforehand, so the raw loop does only the decoding
  std::vector<char> output;
};

// Builds the input for a size once and then serves it from the cache. The reference points into a
// vector, so it holds only until a new size is added; each benchmark fetches its fixture once,
// before its loop.
const Fixture& GetFixture(int64_t size) {
  static std::vector<std::pair<int64_t, Fixture>> cache;
  for (const auto& entry : cache) {
    if (entry.first == size) return entry.second;
  }
  Fixture f;
  f.stream = tsr::test::WriteLz4BlockStream(tsr::test::SampleWords(static_cast<size_t>(size)),
                                            Lz4Mode::kHigh);
  for (size_t offset = 0; offset < f.stream.size();) {
    uint32_t header;
    std::memcpy(&header, f.stream.data() + offset, 4);
    // The compressed size sits in the header's masked bits. With 1000 compressed bytes at offset
    // 0, the data starts at 4 and the next header at 1004.
    const int compressed = static_cast<int>(header & tsr::kLz4CompressedSizeMask);
    f.blocks.push_back({reinterpret_cast<const char*>(f.stream.data()) + offset + 4, compressed});
    offset += 4 + compressed;
  }
  f.output.resize(static_cast<size_t>(size));
  // This has to be a move: the vector hands over its heap buffer, so the pointers in blocks stay
  // valid. A copied Fixture would have blocks that still point into the source's stream.
  cache.emplace_back(size, std::move(f));
  return cache.back().second;
}

void BM_Lz4ReadBlocksTsr(benchmark::State& state) {
  const Fixture& f = GetFixture(state.range(0));
  char* output = const_cast<char*>(f.output.data());
  const auto size = static_cast<int32_t>(f.output.size());
  for (auto _ : state) {
    // A new stream per iteration starts reading at the first block again.
    tsr::CBufferInputStream input(f.stream.data(), f.stream.size());
    if (tsr::Lz4ReadBlocks(input, output, size) != size) state.SkipWithError("decode failed");
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

void BM_Lz4DecompressSafeContinue(benchmark::State& state) {
  const Fixture& f = GetFixture(state.range(0));
  char* output = const_cast<char*>(f.output.data());
  const auto size = static_cast<int>(f.output.size());
  for (auto _ : state) {
    LZ4_streamDecode_t decoder;
    // Resets the decoder to start without a dictionary, since each iteration decodes from the
    // first block.
    LZ4_setStreamDecode(&decoder, nullptr, 0);
    int written = 0;
    for (const Block& block : f.blocks) {
      // Each block decodes to 65536 bytes except the last, which takes the rest: size 65537 gives
      // 65536 and then 1. Writing the blocks one behind the other also keeps the earlier output in
      // place, where later blocks may refer back to it.
      const int want = size - written < 65536 ? size - written : 65536;
      const int produced =
          LZ4_decompress_safe_continue(&decoder, block.data, output + written, block.size, want);
      if (produced != want) state.SkipWithError("decode failed");
      written += produced;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

void Sizes(benchmark::internal::Benchmark* b) {
  // 65537 is one byte more than a full block, 200000 makes three full blocks and one of 3392
  // bytes, and 4 << 20 makes 64 full blocks.
  for (int64_t size : {65537, 200000, 4 << 20}) b->Arg(size);
}

BENCHMARK(BM_Lz4ReadBlocksTsr)->Apply(Sizes);
BENCHMARK(BM_Lz4DecompressSafeContinue)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
