#include "system/codec/lz4_stream.h"

#include <lz4.h>
#include <lz4hc.h>

#include <algorithm>

#include "system/io/stream.h"

namespace tsr {

static_assert(kLz4MaxCompressedBlockSize == LZ4_COMPRESSBOUND(kLz4BlockSize));

int32_t Lz4CompressBound(int32_t input_size) {
  return LZ4_compressBound(input_size);
}

int32_t Lz4CompressBlock(const void* source, int32_t source_size, void* destination,
                         int32_t destination_capacity, int32_t level) {
  if (source_size == 0) return 0;
  if (source_size < 0 || destination_capacity < 0) return -1;
  const int hc_level = level <= 0 ? LZ4HC_CLEVEL_DEFAULT : level;
  const int written =
      LZ4_compress_HC(static_cast<const char*>(source), static_cast<char*>(destination),
                      source_size, destination_capacity, hc_level);
  return written > 0 ? written : -1;
}

int32_t Lz4CompressBlockFast(const void* source, int32_t source_size, void* destination,
                             int32_t destination_capacity, int32_t acceleration) {
  if (source_size == 0) return 0;
  if (source_size < 0 || destination_capacity < 0) return -1;
  const int written =
      LZ4_compress_fast(static_cast<const char*>(source), static_cast<char*>(destination),
                        source_size, destination_capacity, acceleration <= 0 ? 1 : acceleration);
  return written > 0 ? written : -1;
}

int32_t Lz4DecompressBlock(const void* block, int32_t block_size, void* destination,
                           int32_t decompressed_size) {
  if (block_size < 0 || decompressed_size < 0) return -1;
  const int produced =
      LZ4_decompress_safe(static_cast<const char*>(block), static_cast<char*>(destination),
                          block_size, decompressed_size);
  return produced == decompressed_size ? produced : -1;
}

namespace {

// The header word, or false when the stream ends inside it.
bool ReadBlockHeader(CInputStream& stream, uint32_t& header) {
  uint8_t bytes[4];
  if (stream.Read(bytes, sizeof(bytes)) != sizeof(bytes)) return false;
  header = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return true;
}

}  // namespace

int32_t Lz4ReadBlocks(CInputStream& stream, void* destination, int32_t size) {
  if (size < 0) return -1;
  LZ4_streamDecode_t decoder;
  LZ4_setStreamDecode(&decoder, nullptr, 0);
  // The decoder's dictionary is the output already written, so one input buffer serves every
  // block.
  char input[kLz4MaxCompressedBlockSize];
  char* output = static_cast<char*>(destination);
  int32_t remaining = size;
  for (;;) {
    uint32_t header;
    if (!ReadBlockHeader(stream, header)) return -1;
    const uint32_t compressed = header & kLz4CompressedSizeMask;
    if (compressed > static_cast<uint32_t>(kLz4MaxCompressedBlockSize)) return -1;
    // A short read would leave bytes of an earlier block in the buffer.
    if (stream.Read(input, compressed) != compressed) return -1;
    const int32_t wanted = std::min(remaining, kLz4BlockSize);
    const int produced =
        LZ4_decompress_safe_continue(&decoder, input, output, static_cast<int>(compressed), wanted);
    if (produced != wanted) return -1;
    output += produced;
    remaining -= produced;
    if ((header & kLz4LastBlockFlag) != 0) return remaining == 0 ? size : -1;
  }
}

}  // namespace tsr
