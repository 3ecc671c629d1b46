#pragma once
// Thin wrappers over liblz4 that loaders and serializers share: one block compressed with
// LZ4HC, one block of known size decompressed, and a chained stream of blocks read from a
// CInputStream.
//
// Block stream layout: blocks of up to 64 KB of output each, written consecutively into one
// output buffer. Each block is a 32-bit little-endian header (bit 31: last block; bits 0-30:
// the compressed size C) and C bytes of LZ4 block data. Block k may copy from the 64 KB of
// output before it, so blocks decode only in order.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tsr {

class CInputStream;

inline constexpr int32_t kLz4BlockSize = 65536;
// LZ4's worst case for one 64 KB block: 65536 + 65536 / 255 + 16.
inline constexpr int32_t kLz4MaxCompressedBlockSize = 65809;
inline constexpr uint32_t kLz4LastBlockFlag = 0x80000000u;
inline constexpr uint32_t kLz4CompressedSizeMask = 0x7FFFFFFFu;

// size + size / 255 + 16, or 0 for a negative size or one above 0x7E000000.
int32_t Lz4CompressBound(int32_t input_size);

// Compresses with LZ4HC at `level` (0 or below: LZ4HC's default level). Returns the compressed
// size, 0 for an empty source (nothing written), or -1 when the destination is too small or
// a size is negative.
int32_t Lz4CompressBlock(const void* source, int32_t source_size, void* destination,
                         int32_t destination_capacity, int32_t level);

// Compresses with LZ4's fast compressor; `acceleration` 0 or below is the library's default.
// Packed strings use this form: its output decides their size on the wire, so it is not
// interchangeable with the LZ4HC form above. Returns as Lz4CompressBlock.
int32_t Lz4CompressBlockFast(const void* source, int32_t source_size, void* destination,
                             int32_t destination_capacity, int32_t acceleration);

// Decodes one block with the bounds-checked decoder. Returns `decompressed_size`, or -1 when
// the block is malformed or does not decode to exactly that many bytes.
int32_t Lz4DecompressBlock(const void* block, int32_t block_size, void* destination,
                           int32_t decompressed_size);

// Reads a block stream that decodes to exactly `size` bytes into `destination`. Returns `size`,
// or -1 when a header or block is malformed, a read comes up short, the last block comes
// before `size` bytes, or a block would go past them. The destination may be partly written on
// failure. A one-piece read through Lz4BlockReader.
int32_t Lz4ReadBlocks(CInputStream& stream, void* destination, int32_t size);

// Reads a block stream piece by piece, for readers that scatter its bytes: each block is
// decoded into one half of a window of two blocks (the other half, the block before, is its
// dictionary) and copied out from there, so only the window, never the whole output, is held.
// Accepts exactly the streams Lz4ReadBlocks accepts, once Finish() is called.
//
//   Lz4BlockReader reader(stream, packed_size, unpacked_size);
//   bool ok = reader.Read(header, sizeof header) && reader.Read(items, bytes) && reader.Finish();
class Lz4BlockReader {
 public:
  // The stream decodes to exactly `size` bytes and takes at most `packed_limit` bytes of
  // `stream`.
  Lz4BlockReader(CInputStream& stream, uint64_t packed_limit, int32_t size);
  ~Lz4BlockReader();
  Lz4BlockReader(const Lz4BlockReader&) = delete;
  Lz4BlockReader& operator=(const Lz4BlockReader&) = delete;

  // Copies the next `count` decoded bytes to `destination`. False when a block is malformed,
  // the stream ends first, or fewer than `count` of the `size` bytes are left; the reader then
  // stays failed. A full block that falls inside `destination` is decoded there instead of
  // through the window: as the next block may copy from it, the caller keeps those bytes where
  // they are, unchanged, until it is done with the reader.
  bool Read(void* destination, size_t count);
  // Decodes the rest of the stream: true when it ends with its last block exactly at `size`
  // bytes and nothing failed before.
  bool Finish();
  // Bytes taken from the stream so far.
  uint64_t PackedBytesRead() const { return packed_read_; }

 private:
  struct Buffers;

  // Decodes the next block, whose share of the output is `share` bytes, into `output`.
  bool DecodeNextBlock(char* output, int32_t share);
  // Decodes the next block into the window half the block before does not use.
  bool DecodeIntoWindow();
  bool Fail();

  CInputStream& stream_;
  uint64_t packed_limit_;
  uint64_t packed_read_ = 0;
  // Decoded bytes not yet produced by a block.
  int32_t undecoded_;
  std::unique_ptr<Buffers> buffers_;
  // The decoded bytes of the current block not yet copied out.
  const uint8_t* pending_ = nullptr;
  size_t pending_size_ = 0;
  int half_ = 1;
  bool last_block_seen_ = false;
  bool failed_ = false;
};

}  // namespace tsr
