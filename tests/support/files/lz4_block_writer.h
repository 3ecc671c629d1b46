#pragma once
// Writes LZ4 block streams for tests and benchmarks: chained blocks of 64 KB of input, each
// compressed with the input before it as dictionary, behind a 32-bit little-endian header
// (bit 31 on the last block).

#include <lz4.h>
#include <lz4hc.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace tsr::test {

enum class Lz4Mode { kFast, kHigh };

inline void AppendLz4BlockHeader(std::vector<uint8_t>& stream, uint32_t header) {
  for (int shift = 0; shift < 32; shift += 8)
    stream.push_back(static_cast<uint8_t>(header >> shift));
}

inline std::vector<uint8_t> WriteLz4BlockStream(const std::vector<uint8_t>& data, Lz4Mode mode) {
  constexpr size_t kBlock = 65536;
  auto fast = std::make_unique<LZ4_stream_t>();
  LZ4_initStream(fast.get(), sizeof(LZ4_stream_t));
  auto high = std::make_unique<LZ4_streamHC_t>();
  LZ4_initStreamHC(high.get(), sizeof(LZ4_streamHC_t));
  LZ4_resetStreamHC_fast(high.get(), LZ4HC_CLEVEL_DEFAULT);
  std::vector<char> block(LZ4_COMPRESSBOUND(kBlock));
  std::vector<uint8_t> stream;
  size_t offset = 0;
  do {
    const int n = static_cast<int>(std::min(kBlock, data.size() - offset));
    const char* source = reinterpret_cast<const char*>(data.data()) + offset;
    const int capacity = static_cast<int>(block.size());
    const int compressed =
        mode == Lz4Mode::kFast
            ? LZ4_compress_fast_continue(fast.get(), source, block.data(), n, capacity, 1)
            : LZ4_compress_HC_continue(high.get(), source, block.data(), n, capacity);
    offset += n;
    const uint32_t last = offset == data.size() ? 0x80000000u : 0u;
    AppendLz4BlockHeader(stream, static_cast<uint32_t>(compressed) | last);
    stream.insert(stream.end(), block.begin(), block.begin() + compressed);
  } while (offset < data.size());
  return stream;
}

// Text of words from a small vocabulary in a fixed pseudo-random order: compresses about as
// well as engine data, with repeats across block boundaries.
inline std::vector<uint8_t> SampleWords(size_t size) {
  static const char* const kWords[] = {
      "mesh ",  "bone ",   "lod ",  "vertex ",   "index ", "normal ", "uv ",   "weight ",
      "frame ", "socket ", "hull ", "material ", "decal ", "light ",  "0.25 ", "-1.5 "};
  std::vector<uint8_t> text;
  text.reserve(size + 16);
  uint32_t x = 0x2545F491u;
  while (text.size() < size) {
    x = x * 1664525u + 1013904223u;
    for (const char* c = kWords[x >> 28]; *c != '\0'; ++c) text.push_back(static_cast<uint8_t>(*c));
  }
  text.resize(size);
  return text;
}

}  // namespace tsr::test
