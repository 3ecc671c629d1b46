/*
 * Passes single blocks to liblz4 and decodes chained blocks piece by piece. Read and Finish both
 * reach DecodeNextBlock, which takes a header and its data from the stream and decodes them either
 * straight into the caller's buffer or into the window that Read copies from. One decoder state
 * runs through all blocks, so their order is fixed. The first failure latches, and Finish must
 * follow the last Read to confirm that the stream ends properly.
 */
#include "system/codec/lz4_stream.h"

#include <lz4.h>
#include <lz4hc.h>

#include <algorithm>
#include <cstring>

#include "system/io/stream.h"

namespace tsr {

static_assert(kLz4MaxCompressedBlockSize == LZ4_COMPRESSBOUND(kLz4BlockSize));

int32_t Lz4CompressBound(int32_t input_size) {
  return LZ4_compressBound(input_size);
}

int32_t Lz4CompressBlock(const void* source, int32_t source_size, void* destination,
                         int32_t destination_capacity, int32_t level) {
  // Tested first, so an empty source gives 0 whatever the capacity, even a negative one.
  if (source_size == 0) return 0;
  if (source_size < 0 || destination_capacity < 0) return -1;
  const int hc_level = level <= 0 ? LZ4HC_CLEVEL_DEFAULT : level;
  const int written =
      LZ4_compress_HC(static_cast<const char*>(source), static_cast<char*>(destination),
                      source_size, destination_capacity, hc_level);
  // liblz4 reports failure as 0, which becomes -1 here because 0 already means an empty source.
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
  // A well-formed block that decodes to fewer bytes than expected also counts as a failure.
  return produced == decompressed_size ? produced : -1;
}

namespace {

// The header word, or false when the stream ends inside it.
bool ReadBlockHeader(CInputStream& stream, uint32_t& header) {
  uint8_t bytes[4];
  if (stream.Read(bytes, sizeof(bytes)) != sizeof(bytes)) return false;
  // Assembled byte by byte, so the result does not depend on the host's byte order.
  header = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return true;
}

}  // namespace

struct Lz4BlockReader::Buffers {
  LZ4_streamDecode_t decoder;
  char input[kLz4MaxCompressedBlockSize];
  // Two halves, one block each, side by side: a block decoded into the second half continues
  // the first as its prefix; one decoded into the first half has the second as its dictionary.
  alignas(64) char window[2 * kLz4BlockSize];
};

Lz4BlockReader::Lz4BlockReader(CInputStream& stream, uint64_t packed_limit, int32_t size)
    : stream_(stream),
      packed_limit_(packed_limit),
      undecoded_(size),
      buffers_(std::make_unique_for_overwrite<Buffers>()) {
  // The buffers are allocated uninitialized, so the decoder needs this start state; with no
  // dictionary, the first block cannot refer to earlier output.
  LZ4_setStreamDecode(&buffers_->decoder, nullptr, 0);
  failed_ = size < 0;
}

Lz4BlockReader::~Lz4BlockReader() = default;

// Drops the pending bytes too, and returns false so that callers can return its result directly.
bool Lz4BlockReader::Fail() {
  failed_ = true;
  pending_size_ = 0;
  return false;
}

bool Lz4BlockReader::DecodeNextBlock(char* output, int32_t share) {
  uint32_t header;
  // packed_read_ never exceeds packed_limit_, so the unsigned subtraction cannot wrap.
  if (last_block_seen_ || packed_limit_ - packed_read_ < sizeof(header) ||
      !ReadBlockHeader(stream_, header)) {
    return Fail();
  }
  packed_read_ += sizeof(header);
  const uint32_t compressed = header & kLz4CompressedSizeMask;
  // The first test keeps the block within the input buffer and the later cast to int in range.
  if (compressed > static_cast<uint32_t>(kLz4MaxCompressedBlockSize) ||
      compressed > packed_limit_ - packed_read_) {
    return Fail();
  }
  // A block the stream holds in memory is decoded in place; any other is read into the input
  // buffer, where a short read would leave bytes of an earlier block.
  const auto* input = reinterpret_cast<const char*>(stream_.Peek(compressed));
  if (input != nullptr) {
    stream_.Skip(compressed);
  } else if (stream_.Read(buffers_->input, compressed) == compressed) {
    input = buffers_->input;
  } else {
    return Fail();
  }
  packed_read_ += compressed;
  // `share` is also the output capacity, so a block cannot write past its part; producing less
  // fails below.
  const int produced = LZ4_decompress_safe_continue(&buffers_->decoder, input, output,
                                                    static_cast<int>(compressed), share);
  if (produced != share) return Fail();
  undecoded_ -= produced;
  last_block_seen_ = (header & kLz4LastBlockFlag) != 0;
  // The opposite case, all bytes decoded but no last block yet, is left to Finish.
  if (last_block_seen_ && undecoded_ != 0) return Fail();
  return true;
}

bool Lz4BlockReader::DecodeIntoWindow() {
  const int32_t share = std::min(undecoded_, kLz4BlockSize);
  // half_ starts at 1, so the first block goes to offset 0, the second to 65536, the third to 0
  // again.
  half_ ^= 1;
  char* output = buffers_->window + static_cast<ptrdiff_t>(half_) * kLz4BlockSize;
  if (!DecodeNextBlock(output, share)) return false;
  pending_ = reinterpret_cast<const uint8_t*>(output);
  pending_size_ = static_cast<size_t>(share);
  return true;
}

bool Lz4BlockReader::Read(void* destination, size_t count) {
  if (failed_) return false;
  auto* out = static_cast<uint8_t*>(destination);
  while (count > 0) {
    // A new block is decoded only once the pending bytes are used up, since decoding replaces
    // pending_.
    if (pending_size_ == 0) {
      const int32_t share = std::min(undecoded_, kLz4BlockSize);
      // With 100000 bytes wanted at once, the first 65536 decode in place; the remaining 34464 are
      // a short block and go through the window.
      if (share == kLz4BlockSize && count >= static_cast<size_t>(share)) {
        // A full block straight into the destination: the window copy is saved.
        if (!DecodeNextBlock(reinterpret_cast<char*>(out), share)) return false;
        out += share;
        count -= static_cast<size_t>(share);
      } else if (!DecodeIntoWindow()) {
        return false;
      }
      continue;
    }
    const size_t n = std::min(count, pending_size_);
    std::memcpy(out, pending_, n);
    out += n;
    count -= n;
    pending_ += n;
    pending_size_ -= n;
  }
  return true;
}

// Bytes decoded here are checked but not delivered. With undecoded_ at 0, a further block must
// decode to nothing.
bool Lz4BlockReader::Finish() {
  while (!failed_ && !last_block_seen_) DecodeIntoWindow();
  return !failed_ && undecoded_ == 0;
}

int32_t Lz4ReadBlocks(CInputStream& stream, void* destination, int32_t size) {
  if (size < 0) return -1;
  // The whole output is the destination, so every full block decodes straight into it.
  Lz4BlockReader reader(stream, UINT64_MAX, size);
  // For size 0, Read succeeds without touching the stream, but Finish still requires a last block.
  const bool read = reader.Read(destination, static_cast<size_t>(size)) && reader.Finish();
  return read ? size : -1;
}

}  // namespace tsr
