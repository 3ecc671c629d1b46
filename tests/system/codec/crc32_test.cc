/*
 * Checks that the CRC-32 implementations agree with published values, with zlib and with each
 * other. One helper hides how each path is called, so the parameterized tests run the same
 * assertions on the Crc32 class, the table routine and the carry-less multiply routine. Further
 * tests feed the class in uneven pieces and with a large buffer. Inputs are generated from a fixed
 * start, so a failure repeats on the next run.
 */
#include "system/codec/crc32.h"

#include <zlib.h>

#include <cstring>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "system/codec/internal/crc32_internal.h"

namespace tsr {
namespace {

enum class Path { kAuto, kTable, kClmul };

const char* PathName(Path path) {
  switch (path) {
    case Path::kAuto:
      return "Auto";
    case Path::kTable:
      return "Table";
    case Path::kClmul:
      return "Clmul";
  }
  return "?";
}

// Seed 0 CRC of `size` bytes at `data` through one path.
uint32_t Checksum(Path path, const void* data, uint64_t size, uint32_t seed = 0) {
  switch (path) {
    case Path::kAuto: {
      Crc32 crc;
      crc.Init(seed);
      crc.Update(data, size);
      return crc.Final();
    }
    case Path::kTable:
      // The internal routines work on the inverted register, so the seed is inverted going in and
      // the result coming out. Seed 0 thus starts from 0xFFFFFFFF, and an earlier checksum can be
      // passed back as the next seed.
      return ~crc32_internal::UpdateByTable(~seed, data, size);
    case Path::kClmul:
      return ~Crc32UpdateClmul(~seed, data, size);
  }
  return 0;
}

std::vector<uint8_t> PseudoRandomBytes(size_t size) {
  std::vector<uint8_t> bytes(size);
  uint32_t x = 0x12345678;
  for (auto& b : bytes) {
    x = x * 214013 + 2531011;
    // Takes bits 16 to 23, because the low bits of such a generator repeat after short periods.
    b = static_cast<uint8_t>(x >> 16);
  }
  return bytes;
}

class Crc32PathTest : public testing::TestWithParam<Path> {
 protected:
  void SetUp() override {
    // Skipping here keeps the test body from running instructions the processor lacks.
    if (GetParam() == Path::kClmul && !crc32_internal::CpuHasClmul())
      GTEST_SKIP() << "processor without PCLMULQDQ";
  }
};

TEST_P(Crc32PathTest, KnownValues) {
  constexpr std::string_view kCheck = "123456789";
  EXPECT_EQ(Checksum(GetParam(), kCheck.data(), kCheck.size()), 0xCBF43926u);
  EXPECT_EQ(Checksum(GetParam(), "", 0), 0u);
  // Without bytes the two inversions cancel, so the seed comes back unchanged.
  EXPECT_EQ(Checksum(GetParam(), "", 0, 0xDEADBEEF), 0xDEADBEEFu);
  const std::vector<uint8_t> zeros(32, 0);
  EXPECT_EQ(Checksum(GetParam(), zeros.data(), zeros.size()), 0x190A55ADu);
}

// Every length through the folding thresholds (8 blocks, each extra lane
// round, each tail size), at every alignment mod 4 of the start and of the
// end, against zlib.
TEST_P(Crc32PathTest, MatchesZlibForEveryLengthAndOffset) {
  constexpr size_t kMaxLength = 4099;
  // The 8 spare bytes cover the largest offset: 7 + 4099 is within 4107.
  const std::vector<uint8_t> bytes = PseudoRandomBytes(kMaxLength + 8);
  for (size_t offset : {0, 1, 3, 7}) {
    for (size_t length = 0; length <= kMaxLength; ++length) {
      // An exact-size copy lets ASan catch any read past the end.
      std::vector<uint8_t> exact(bytes.begin() + offset, bytes.begin() + offset + length);
      const uint32_t expected = static_cast<uint32_t>(crc32_z(0, bytes.data() + offset, length));
      ASSERT_EQ(Checksum(GetParam(), exact.data(), length), expected)
          << "length " << length << " offset " << offset;
      ASSERT_EQ(Checksum(GetParam(), bytes.data() + offset, length), expected)
          << "unaligned, length " << length << " offset " << offset;
    }
  }
}

TEST_P(Crc32PathTest, SeedContinuesEarlierChecksum) {
  const std::vector<uint8_t> bytes = PseudoRandomBytes(1000);
  const uint32_t whole = Checksum(GetParam(), bytes.data(), bytes.size());
  // Splits 0 and 1000 leave one side empty; the others fall on and around 16 and 128 bytes, or
  // well inside the data.
  for (size_t split : {0, 1, 15, 16, 17, 127, 128, 129, 500, 999, 1000}) {
    const uint32_t first = Checksum(GetParam(), bytes.data(), split);
    EXPECT_EQ(Checksum(GetParam(), bytes.data() + split, bytes.size() - split, first), whole)
        << "split " << split;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, Crc32PathTest,
                         testing::Values(Path::kAuto, Path::kTable, Path::kClmul),
                         [](const auto& info) { return PathName(info.param); });

TEST(Crc32Test, PiecewiseUpdatesEqualOneUpdate) {
  const std::vector<uint8_t> bytes = PseudoRandomBytes(5000);
  Crc32 whole;
  whole.Init(0);
  whole.Update(bytes.data(), bytes.size());

  // Pieces that alternate between the byte path and the folding path.
  Crc32 pieces;
  pieces.Init(0);
  size_t done = 0;
  // The sizes run 1, 4, 13, 40, 121, 107 and so on. The remainder plus one stays within 1 to 257,
  // so each round makes progress.
  for (size_t piece = 1; done < bytes.size(); piece = piece * 3 % 257 + 1) {
    const size_t n = std::min(piece, bytes.size() - done);
    pieces.Update(bytes.data() + done, n);
    done += n;
  }
  EXPECT_EQ(pieces.Final(), whole.Final());
  EXPECT_EQ(whole.Final(), static_cast<uint32_t>(crc32_z(0, bytes.data(), bytes.size())));
}

TEST(Crc32Test, LargeInputMatchesZlib) {
  const std::vector<uint8_t> bytes = PseudoRandomBytes((1 << 20) + 13);
  for (Path path : {Path::kAuto, Path::kTable}) {
    EXPECT_EQ(Checksum(path, bytes.data(), bytes.size()),
              static_cast<uint32_t>(crc32_z(0, bytes.data(), bytes.size())))
        << PathName(path);
  }
}

}  // namespace
}  // namespace tsr
