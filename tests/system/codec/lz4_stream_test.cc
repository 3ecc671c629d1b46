/*
 * Tests the LZ4 block stream format and the single-block calls beneath it. A stream is a row of
 * blocks, each a 4-byte header with the compressed size and a last-block bit, then the body.
 * Streams are written by a support writer or assembled by hand, then decoded both by the one-call
 * reader and by the reader that hands out pieces. Both readers share one list of sizes and one
 * list of broken streams, so a case added to either list reaches both. The remaining tests cover
 * size bounds, compression levels and exact output sizes.
 */
#include "system/codec/lz4_stream.h"

#include <lz4.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/files/lz4_block_writer.h"
#include "system/io/stream.h"

namespace tsr {
namespace {

using test::AppendLz4BlockHeader;
using test::Lz4Mode;
using test::SampleWords;
using test::WriteLz4BlockStream;

// Fills output buffers before a call, so that a byte written where none belongs shows up as a
// changed value.
constexpr uint8_t kCanary = 0xCD;

// Decodes `stream` into `out` (resized to `size` plus a canary tail) and returns the result.
int32_t ReadBlocks(const std::vector<uint8_t>& stream, int32_t size, std::vector<uint8_t>& out) {
  // A negative size is raised to 0 first, as the cast would otherwise turn -1 into an enormous
  // length. The 16 extra bytes are the guard area behind the expected output.
  out.assign(static_cast<size_t>(std::max(size, 0)) + 16, kCanary);
  CBufferInputStream input(stream.data(), stream.size());
  return Lz4ReadBlocks(input, out.data(), size);
}

// The compressed size in the header of block `index`.
size_t BlockOffset(const std::vector<uint8_t>& stream, int index) {
  // Walks the headers from the start and gives the byte position where block `index` begins. Each
  // step adds 4 plus the masked size, so a header of 0x80000006 advances by 10. An index equal to
  // the number of blocks gives the end of the stream; a larger one would read past it.
  size_t offset = 0;
  for (int i = 0; i < index; ++i) {
    uint32_t header;
    std::memcpy(&header, stream.data() + offset, 4);
    offset += 4 + (header & kLz4CompressedSizeMask);
  }
  return offset;
}

struct StreamCase {
  int32_t size;
  Lz4Mode mode;
};

// Holds no state; it exists so that the one-call test and the piece test run over the same sizes
// and modes.
class Lz4ReadBlocksRoundTrip : public testing::TestWithParam<StreamCase> {};

TEST_P(Lz4ReadBlocksRoundTrip, DecodesExactlyTheWrittenBytes) {
  const std::vector<uint8_t> data = SampleWords(GetParam().size);
  const std::vector<uint8_t> stream = WriteLz4BlockStream(data, GetParam().mode);
  std::vector<uint8_t> out;
  ASSERT_EQ(ReadBlocks(stream, GetParam().size, out), GetParam().size);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
  for (size_t i = data.size(); i < out.size(); ++i) ASSERT_EQ(out[i], kCanary) << "past the end";
}

// The sizes sit on the block edges: nothing, one byte, exactly one block of 65536, one byte more,
// and 200000, which takes three full blocks and a partial one.
INSTANTIATE_TEST_SUITE_P(
    Sizes, Lz4ReadBlocksRoundTrip,
    testing::Values(StreamCase{0, Lz4Mode::kFast}, StreamCase{1, Lz4Mode::kFast},
                    StreamCase{65536, Lz4Mode::kFast}, StreamCase{65537, Lz4Mode::kFast},
                    StreamCase{200000, Lz4Mode::kFast}, StreamCase{65537, Lz4Mode::kHigh},
                    StreamCase{200000, Lz4Mode::kHigh}),
    [](const auto& info) {
      return std::to_string(info.param.size) +
             (info.param.mode == Lz4Mode::kFast ? "_Fast" : "_High");
    });

TEST(Lz4ReadBlocksTest, ChainedStreamUsesThePreviousBlockAsDictionary) {
  const std::vector<uint8_t> data = SampleWords(200000);
  const std::vector<uint8_t> stream = WriteLz4BlockStream(data, Lz4Mode::kFast);
  // 65536 * 3 + 3392: four blocks, only the last with bit 31.
  for (int block = 0; block < 4; ++block) {
    uint32_t header;
    std::memcpy(&header, stream.data() + BlockOffset(stream, block), 4);
    EXPECT_EQ((header & kLz4LastBlockFlag) != 0, block == 3) << block;
  }
  EXPECT_EQ(BlockOffset(stream, 4), stream.size());
  // The second block does not decode alone, so a reader that dropped the chain would fail.
  uint32_t header;
  // Block 1 is not the last, so its header has no flag bit and can be passed below as the plain
  // compressed size.
  const size_t second = BlockOffset(stream, 1);
  std::memcpy(&header, stream.data() + second, 4);
  std::vector<char> alone(kLz4BlockSize);
  EXPECT_NE(LZ4_decompress_safe(reinterpret_cast<const char*>(stream.data()) + second + 4,
                                alone.data(), static_cast<int>(header), kLz4BlockSize),
            kLz4BlockSize);
}

TEST(Lz4ReadBlocksTest, ReadsALiteralBlockWithLittleEndianHeader) {
  // Size 6 with bit 31, then a block of five literals.
  const std::vector<uint8_t> stream = {0x06, 0x00, 0x00, 0x80, 0x50, 'h', 'e', 'l', 'l', 'o'};
  // The token 0x50 holds the literal count 5 in its high half. Token and letters make the 6 bytes
  // the header states, and the block ends after its literals without a match.
  std::vector<uint8_t> out;
  ASSERT_EQ(ReadBlocks(stream, 5, out), 5);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 5), "hello");
}

// One damaged or mismatched stream, with the decoded size to ask of it; the name only labels a
// failure.
struct BrokenCase {
  const char* name;
  std::vector<uint8_t> stream;
  int32_t size;
};

// Builds the cases both readers must reject. Some streams are damaged, while others are well
// formed but asked for a size that does not fit them.
std::vector<BrokenCase> BrokenStreams() {
  const std::vector<uint8_t> words = WriteLz4BlockStream(SampleWords(200000), Lz4Mode::kFast);
  const std::vector<uint8_t> one_block = WriteLz4BlockStream(SampleWords(65536), Lz4Mode::kFast);
  // Zero blocks compress alike, so a body that is not read leaves an earlier block's identical
  // bytes in the input buffer, which would decode without complaint.
  const std::vector<uint8_t> zeros =
      WriteLz4BlockStream(std::vector<uint8_t>(4 * 65536), Lz4Mode::kFast);
  // Cutting 4 bytes after this offset keeps the last block's header and drops its whole body.
  const size_t zeros_last = BlockOffset(zeros, 3);
  // The third block's start is also the second one's end, so cutting here leaves whole blocks but
  // no last-block flag.
  const size_t words_third = BlockOffset(words, 2);

  std::vector<uint8_t> oversized;
  AppendLz4BlockHeader(oversized, 0x80000000u | 70000);
  // The body is present in full, so the case fails for its stated size and not for missing input.
  // 70000 is above the 65809 bytes (65536 + 257 + 16) that a full block can need at worst.
  oversized.resize(4 + 70000, 0);
  std::vector<uint8_t> garbage;
  AppendLz4BlockHeader(garbage, 0x80000000u | 4);
  // Token 0xF0 announces 15 or more literals, and each 0xFF adds 255 and asks for another length
  // byte, so the block ends before the count does.
  garbage.insert(garbage.end(), {0xF0, 0xFF, 0xFF, 0xFF});
  std::vector<uint8_t> short_block;  // decodes to 5 bytes where 6 are expected
  AppendLz4BlockHeader(short_block, 0x80000006u);
  short_block.insert(short_block.end(), {0x50, 'h', 'e', 'l', 'l', 'o'});
  std::vector<uint8_t> corrupt = words;  // a literal run longer than the block
  // Starts 4 bytes into the second block, leaving its header valid so that the reader gets as far
  // as decoding the body.
  std::fill(corrupt.begin() + BlockOffset(words, 1) + 4, corrupt.begin() + words_third, 0xFF);

  return {
      {"Empty", {}, 10},
      {"HeaderCutShort", {words.begin(), words.begin() + 3}, 200000},
      {"LastBlockBeforeTheSize", one_block, 65537},
      {"StreamEndsAfterABlock", {words.begin(), words.begin() + words_third}, 200000},
      {"BodyCutShort", {words.begin(), words.begin() + words_third + 100}, 200000},
      {"BodyMissing", {zeros.begin(), zeros.begin() + zeros_last + 4}, 4 * 65536},
      {"HeaderOverTheLimit", oversized, 65536},
      {"GarbageBlock", garbage, 100},
      {"BlockShorterThanItsShare", short_block, 6},
      {"BlockPastTheSize", words, 199999},
      {"CorruptBlock", corrupt, 200000},
      {"NegativeSize", words, -1},
  };
}

TEST(Lz4ReadBlocksTest, BrokenStreamsFail) {
  for (const BrokenCase& c : BrokenStreams()) {
    std::vector<uint8_t> out;
    EXPECT_EQ(ReadBlocks(c.stream, c.size, out), -1) << c.name;
  }
}

// A stream that does not show its bytes in place: blocks go through the reader's input buffer.
class CopyingInputStream final : public CInputStream {
 public:
  // Wraps a buffer stream and forwards only the calls below; whatever else CInputStream offers
  // keeps its base behaviour.
  CopyingInputStream(const void* data, uint64_t size) : bytes_(data, size) {}
  uint64_t Seek(uint64_t position) override { return bytes_.Seek(position); }
  uint64_t Tell() const override { return bytes_.Tell(); }
  void Close() override { bytes_.Close(); }
  uint64_t Read(void* destination, uint64_t count) override {
    return bytes_.Read(destination, count);
  }
  uint64_t GetRemaining() const override { return bytes_.GetRemaining(); }
  uint64_t Skip(uint64_t count) override { return bytes_.Skip(count); }

 private:
  CBufferInputStream bytes_;
};

// Reads `size` bytes from `input` through Lz4BlockReader in pieces of the given sizes, in turn.
bool ReadInPieces(CInputStream& input, int32_t size, std::vector<uint8_t>& out,
                  uint64_t packed_limit, const std::vector<size_t>& pieces) {
  // Taken before the reader exists, because reading shrinks what remains.
  const uint64_t stream_size = input.GetRemaining();
  Lz4BlockReader reader(input, packed_limit, size);
  out.assign(static_cast<size_t>(std::max(size, 0)), 0);
  size_t done = 0;
  // The piece sizes repeat in a cycle and the last one is trimmed to fit. With size 0 or less the
  // loop does not run, and Finish alone decides.
  for (size_t k = 0; done < out.size(); ++k) {
    const size_t n = std::min(pieces[k % pieces.size()], out.size() - done);
    if (!reader.Read(out.data() + done, n)) return false;
    done += n;
  }
  // Finish has to come first, since it may still consume input that the packed count must include.
  // The count expected is the limit or the stream's length, whichever is smaller.
  return reader.Finish() && reader.PackedBytesRead() == std::min(packed_limit, stream_size);
}

// Reads `size` bytes of `stream` through Lz4BlockReader in pieces of the given sizes, in turn,
// once in place and once through the input buffer; both must agree.
bool ReadInPieces(const std::vector<uint8_t>& stream, int32_t size, std::vector<uint8_t>& out,
                  uint64_t packed_limit, const std::vector<size_t>& pieces) {
  std::vector<uint8_t> copied;
  CopyingInputStream copying(stream.data(), stream.size());
  const bool copied_ok = ReadInPieces(copying, size, copied, packed_limit, pieces);
  CBufferInputStream in_place(stream.data(), stream.size());
  const bool ok = ReadInPieces(in_place, size, out, packed_limit, pieces);
  EXPECT_EQ(ok, copied_ok);
  // Contents are compared only on success; after a failure the two runs may have filled different
  // amounts.
  if (ok) {
    EXPECT_EQ(out, copied);
  }
  return ok;
}

TEST_P(Lz4ReadBlocksRoundTrip, ThePieceReaderDecodesTheSameBytes) {
  const std::vector<uint8_t> data = SampleWords(GetParam().size);
  const std::vector<uint8_t> stream = WriteLz4BlockStream(data, GetParam().mode);
  std::vector<uint8_t> out;
  // Pieces within a block, across a block's end, and of more than a block.
  ASSERT_TRUE(ReadInPieces(stream, GetParam().size, out, stream.size(), {7, 4096, 70001, 1}));
  EXPECT_EQ(out, data);
}

TEST(Lz4BlockReaderTest, BrokenStreamsFail) {
  for (const BrokenCase& c : BrokenStreams()) {
    std::vector<uint8_t> out;
    // Pieces of 5000 are smaller than a block, so an error can surface after several good reads.
    // For the negative size nothing is read, and the refusal has to come from Finish.
    EXPECT_FALSE(ReadInPieces(c.stream, c.size, out, c.stream.size(), {5000})) << c.name;
  }
}

TEST(Lz4BlockReaderTest, FinishChecksWhatWasNotRead) {
  const std::vector<uint8_t> data = SampleWords(200000);
  const std::vector<uint8_t> stream = WriteLz4BlockStream(data, Lz4Mode::kFast);
  std::vector<uint8_t> head(100);
  {
    CBufferInputStream input(stream.data(), stream.size());
    Lz4BlockReader reader(input, stream.size(), 200000);
    ASSERT_TRUE(reader.Read(head.data(), head.size()));
    EXPECT_TRUE(std::equal(head.begin(), head.end(), data.begin()));
    // Only 100 bytes were taken, yet Finish has to go through the remaining blocks: the packed
    // count then equals the whole stream.
    EXPECT_TRUE(reader.Finish());
    EXPECT_EQ(reader.PackedBytesRead(), stream.size());
  }
  // The stream cut inside its last block: the head still reads, the rest does not decode.
  const std::vector<uint8_t> cut(stream.begin(), stream.end() - 10);
  CBufferInputStream input(cut.data(), cut.size());
  Lz4BlockReader reader(input, cut.size(), 200000);
  ASSERT_TRUE(reader.Read(head.data(), head.size()));
  EXPECT_FALSE(reader.Finish());
  // A failed Finish is final: even a single further byte is refused.
  EXPECT_FALSE(reader.Read(head.data(), 1));
}

TEST(Lz4BlockReaderTest, NoMoreThanThePackedLimitIsRead) {
  const std::vector<uint8_t> data = SampleWords(200000);
  const std::vector<uint8_t> stream = WriteLz4BlockStream(data, Lz4Mode::kFast);
  std::vector<uint8_t> out;
  // One byte short of the stream cuts the last block's body, although the input itself holds that
  // byte.
  EXPECT_FALSE(ReadInPieces(stream, 200000, out, stream.size() - 1, {65536}));
  // A limit of 3 does not even cover the first header.
  EXPECT_FALSE(ReadInPieces(stream, 200000, out, 3, {65536}));
}

// The bound is size + size / 255 + 16, so 255 gives 255 + 1 + 16 = 272. 0x7E000000 is the largest
// input LZ4 accepts; one more, or a negative size, gives 0.
TEST(Lz4BlockTest, CompressBound) {
  const struct {
    int32_t size;
    int32_t bound;
  } cases[] = {{0, 16},
               {255, 272},
               {65536, kLz4MaxCompressedBlockSize},
               {0x7E000000, 0x7E000000 + 0x7E000000 / 255 + 16},
               {0x7E000001, 0},
               {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(Lz4CompressBound(c.size), c.bound) << c.size;
}

TEST(Lz4BlockTest, RoundTripsAtEveryLevel) {
  const std::vector<uint8_t> data = SampleWords(20000);
  // The levels span negative values, zero and the range up to 12, LZ4's highest high-compression
  // level.
  for (int32_t level : {-3, 0, 1, 9, 12}) {
    std::vector<uint8_t> block(Lz4CompressBound(20000));
    const int32_t size = Lz4CompressBlock(data.data(), 20000, block.data(),
                                          static_cast<int32_t>(block.size()), level);
    ASSERT_GT(size, 0) << level;
    // Less than half the input shows that matches were found; a block of mere literals would also
    // pass the round trip.
    EXPECT_LT(size, 20000 / 2) << level;
    std::vector<uint8_t> out(20000);
    ASSERT_EQ(Lz4DecompressBlock(block.data(), size, out.data(), 20000), 20000) << level;
    EXPECT_EQ(out, data) << level;
  }
}

TEST(Lz4BlockTest, CompressOfNothingOrIntoTooLittleRoom) {
  const std::vector<uint8_t> data = SampleWords(1000);
  std::vector<uint8_t> block(8, kCanary);
  EXPECT_EQ(Lz4CompressBlock(data.data(), 0, block.data(), 8, 0), 0);
  // Empty input returns 0 and must leave the destination untouched, whereas too little room and a
  // negative size both return -1.
  EXPECT_EQ(block, std::vector<uint8_t>(8, kCanary));
  EXPECT_EQ(Lz4CompressBlock(data.data(), 1000, block.data(), 8, 0), -1);
  EXPECT_EQ(Lz4CompressBlock(data.data(), -1, block.data(), 8, 0), -1);
}

TEST(Lz4BlockTest, FastFormRoundTripsAndKeepsShortInputsLiteral) {
  const std::vector<uint8_t> data = SampleWords(20000);
  // Zero and negative accelerations must give a decodable block as well.
  for (int32_t acceleration : {-1, 0, 1, 8}) {
    std::vector<uint8_t> block(Lz4CompressBound(20000));
    const int32_t size = Lz4CompressBlockFast(data.data(), 20000, block.data(),
                                              static_cast<int32_t>(block.size()), acceleration);
    ASSERT_GT(size, 0) << acceleration;
    std::vector<uint8_t> out(20000);
    ASSERT_EQ(Lz4DecompressBlock(block.data(), size, out.data(), 20000), 20000) << acceleration;
    EXPECT_EQ(out, data) << acceleration;
  }
  // Below 13 bytes LZ4 finds no match: a token and the literals.
  const uint8_t run[12] = {};
  uint8_t block[32];
  // Twelve literals fit the token's 4-bit count, which holds up to 14 without a length byte, so
  // the block is 1 + 12 = 13 bytes even though the input is all zeros.
  EXPECT_EQ(Lz4CompressBlockFast(run, 12, block, 32, 0), 13);
  EXPECT_EQ(Lz4CompressBlockFast(run, 0, block, 32, 0), 0);
  EXPECT_EQ(Lz4CompressBlockFast(data.data(), 1000, block, 8, 0), -1);
}

TEST(Lz4BlockTest, DecompressWantsExactlyTheStatedSize) {
  const std::vector<uint8_t> data = SampleWords(1000);
  std::vector<uint8_t> block(Lz4CompressBound(1000));
  const int32_t size =
      Lz4CompressBlock(data.data(), 1000, block.data(), static_cast<int32_t>(block.size()), 0);
  ASSERT_GT(size, 0);
  // Sized for the largest request below, so that asking for 1001 bytes stays inside the buffer.
  std::vector<uint8_t> out(1001);
  // The block holds 1000 bytes: 999 leaves too little room, 1001 is more than it yields, and
  // dropping its last byte cuts the data short. Each gives -1 and not a partial count.
  EXPECT_EQ(Lz4DecompressBlock(block.data(), size, out.data(), 999), -1);
  EXPECT_EQ(Lz4DecompressBlock(block.data(), size, out.data(), 1001), -1);
  EXPECT_EQ(Lz4DecompressBlock(block.data(), size - 1, out.data(), 1000), -1);
  const uint8_t garbage[] = {0xF0, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Lz4DecompressBlock(garbage, 4, out.data(), 1000), -1);
}

}  // namespace
}  // namespace tsr
