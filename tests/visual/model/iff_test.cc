// Chunked files: the form header, entering and leaving chunks with and without the end check,
// the nesting limit, and how a walk stops: at the end, cut short, or at a size that does not fit.

#include "visual/model/iff.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "system/io/stream.h"
#include "visual/model/iff_writer.h"

namespace tsr {
namespace {

std::vector<uint8_t> BigEndian(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

// A form of `form_size` bytes (as written in its header) holding `body`.
std::vector<uint8_t> Form(const std::vector<uint8_t>& body, uint32_t form_size) {
  std::vector<uint8_t> bytes = {'F', 'O', 'R', 'M'};
  for (uint8_t b : BigEndian(form_size)) bytes.push_back(b);
  for (char c : {'T', 'E', 'S', 'T'}) bytes.push_back(static_cast<uint8_t>(c));
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

std::vector<uint8_t> Chunk(const char* id, uint32_t size, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> bytes(id, id + 4);
  for (uint8_t b : BigEndian(size)) bytes.push_back(b);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

TEST(IffTest, OpensOnlyAForm) {
  const std::vector<uint8_t> bytes = {'F', 'O', 'R', 'X', 0, 0, 0, 4, 'T', 'E', 'S', 'T'};
  CBufferInputStream stream(bytes.data(), bytes.size());
  IffInput iff;
  char form[4];
  EXPECT_FALSE(iff.Open(&stream, form));
  EXPECT_EQ(stream.Tell(), 4u);
  EXPECT_FALSE(iff.IsOpened());
  EXPECT_FALSE(iff.Open(nullptr, form));
  // A form too small to hold its own type.
  const std::vector<uint8_t> tiny = Form({}, 3);
  CBufferInputStream tiny_stream(tiny.data(), tiny.size());
  EXPECT_FALSE(iff.Open(&tiny_stream, form));
}

TEST(IffTest, WalksChunksWithAndWithoutTheEndCheck) {
  IffWriter writer("TEST");
  writer.BeginChunk("EMPT");
  writer.EndChunk();
  writer.BeginChunk("PART");
  writer.WriteU32(0x11223344);
  writer.WriteU32(0x55667788);
  writer.EndChunk();
  writer.BeginChunk("OUTR");
  writer.BeginChunk("INNR");
  writer.WriteU16(0xBEEF);
  writer.EndChunk();
  writer.EndChunk();
  const std::vector<uint8_t> bytes = writer.Finish();
  CBufferInputStream stream(bytes.data(), bytes.size());
  IffInput iff;
  char form[4];
  ASSERT_TRUE(iff.Open(&stream, form));
  EXPECT_EQ(std::memcmp(form, "TEST", 4), 0);
  EXPECT_FALSE(iff.LeaveChunk(true));  // nothing open

  char id[4];
  uint32_t size = 99;
  ASSERT_EQ(iff.EnterChunk(id, size), ReadStatus::kOk);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(std::memcmp(id, "EMPT", 4), 0);
  EXPECT_TRUE(iff.LeaveChunk(true));

  ASSERT_EQ(iff.EnterChunk(id, size), ReadStatus::kOk);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(iff.ReadU16(), 0x3344);
  const uint64_t end = iff.GetChunkEnd();
  EXPECT_FALSE(iff.LeaveChunk(true));  // read in part: moved to the end all the same
  EXPECT_EQ(iff.Tell(), end);

  ASSERT_EQ(iff.EnterChunk(id, size), ReadStatus::kOk);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(std::memcmp(id, "OUTR", 4), 0);
  ASSERT_EQ(iff.EnterChunk(id, size), ReadStatus::kOk);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(iff.ReadU16(), 0xBEEF);
  EXPECT_TRUE(iff.LeaveChunk(true));
  const uint64_t before = iff.Tell();
  EXPECT_EQ(iff.EnterChunk(id, size), ReadStatus::kEnded);  // the parent is read out
  EXPECT_EQ(iff.Tell(), before);
  EXPECT_TRUE(iff.LeaveChunk(false));
  EXPECT_EQ(iff.EnterChunk(id, size), ReadStatus::kEnded);  // the form is read out
  EXPECT_EQ(iff.GetDepth(), 0u);
}

TEST(IffTest, SixteenChunksNestAndTheSeventeenthIsRefused) {
  IffWriter writer("TEST");
  for (int level = 0; level < 17; ++level) writer.BeginChunk("NEST");
  writer.WriteU32(1);
  const std::vector<uint8_t> bytes = writer.Finish();
  CBufferInputStream stream(bytes.data(), bytes.size());
  IffInput iff;
  char form[4], id[4];
  uint32_t size = 0;
  ASSERT_TRUE(iff.Open(&stream, form));
  for (uint32_t level = 0; level < kMaxIffDepth; ++level) {
    ASSERT_EQ(iff.EnterChunk(id, size), ReadStatus::kOk);
  }
  const uint64_t before = iff.Tell();
  EXPECT_EQ(iff.EnterChunk(id, size), ReadStatus::kMalformed);
  EXPECT_EQ(iff.Tell(), before);
  EXPECT_EQ(iff.GetDepth(), kMaxIffDepth);
}

// A chunk that runs past the stream was cut off; one that runs past its parent or the form
// contradicts the file. Neither is the end of the chunks, and neither is entered.
TEST(IffTest, ChunksThatDoNotFitAreToldFromTheEnd) {
  const struct {
    const char* what;
    std::vector<uint8_t> body;
    uint32_t form_size;
    bool nested;
    ReadStatus status;
  } cases[] = {
      {"a size past the form", Chunk("HUGE", 0x80000000u, {}), 12, false, ReadStatus::kMalformed},
      {"a payload past the stream", Chunk("LONG", 9, {1, 2}), 100, false, ReadStatus::kEndedEarly},
      {"a header past the stream", {'H', 'E', 'A', 'D', 0}, 100, false, ReadStatus::kEndedEarly},
      {"no chunk where the form says one is", {}, 100, false, ReadStatus::kEndedEarly},
      {"a payload past the form", Chunk("LONG", 4, {1, 2, 3, 4}), 10, false,
       ReadStatus::kMalformed},
      {"bytes too few for a header at the form's end", {1, 2, 3}, 7, false, ReadStatus::kMalformed},
      {"a payload past the parent", Chunk("OUTR", 10, Chunk("INNR", 6, {1, 2, 3, 4, 5, 6})), 100,
       true, ReadStatus::kMalformed},
      {"bytes too few for a header at the parent's end", Chunk("OUTR", 3, {1, 2, 3}), 100, true,
       ReadStatus::kMalformed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> bytes = Form(c.body, c.form_size);
    CBufferInputStream stream(bytes.data(), bytes.size());
    IffInput iff;
    char form[4], id[4];
    uint32_t size = 0;
    ASSERT_TRUE(iff.Open(&stream, form));
    if (c.nested) {
      ASSERT_EQ(iff.EnterChunk(id, size), ReadStatus::kOk);
    }
    const uint32_t depth = iff.GetDepth();
    const uint64_t before = iff.Tell();
    EXPECT_EQ(iff.EnterChunk(id, size), c.status);
    EXPECT_EQ(iff.GetDepth(), depth);
    EXPECT_EQ(iff.Tell(), before);
  }
}

}  // namespace
}  // namespace tsr
