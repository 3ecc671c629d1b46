// One buffer between a file object and many small reads or writes: runs of elements across the
// buffer's edge, files that end early, and writes that fall short.

#include "system/io/buffered_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "support/files/memory_file.h"

namespace tsr::test {
namespace {

constexpr uint32_t kCapacity = BufferedFile::kCapacity;

std::vector<uint8_t> Counting(uint32_t count) {
  std::vector<uint8_t> bytes(count);
  for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

// Says it is larger than what it delivers, as a file cut short behind the reader's back does.
class CutShortFile final : public FileSystemFile {
 public:
  CutShortFile(std::vector<uint8_t> bytes, uint32_t claimed) : file_(std::move(bytes)) {
    claimed_ = claimed;
  }
  uint32_t Read(void* destination, uint32_t count) override {
    return file_.Read(destination, count);
  }
  uint32_t Write(const void*, uint32_t) override { return 0; }
  uint32_t Position() override { return file_.Position(); }
  uint32_t Size() override { return claimed_; }
  bool Seek(uint32_t offset, uint32_t origin) override { return file_.Seek(offset, origin); }

 private:
  MemoryFile file_;
  uint32_t claimed_;
};

TEST(BufferedFileTest, RunsAcrossTheBufferEdgeArriveWholeAndInOrder) {
  // A 3-byte read first, so that 12-byte elements straddle each refill.
  const std::vector<uint8_t> bytes = Counting(3 + 12 * 20000 + 5);
  MemoryFile file(bytes);
  BufferedFile buffered;
  buffered.Reset(&file, false);
  uint8_t head[3];
  ASSERT_TRUE(buffered.Read(head, 3));
  std::vector<uint8_t> run;
  uint32_t calls = 0;
  ASSERT_TRUE(buffered.ReadRun<12>(20000, [&](const char* at, uint32_t n) {
    ++calls;
    run.insert(run.end(), at, at + uint64_t{n} * 12);
  }));
  EXPECT_GT(calls, 1u) << "the run crosses the buffer's edge";
  EXPECT_EQ(run, std::vector<uint8_t>(bytes.begin() + 3, bytes.end() - 5));
  EXPECT_EQ(buffered.BytesLeft(), 5u);

  // Two words with five bytes left: the first arrives, the second is refused untaken.
  uint32_t taken = 0;
  EXPECT_FALSE(buffered.ReadRun<4>(2, [&](const char* at, uint32_t n) {
    taken += n;
    EXPECT_EQ(std::memcmp(at, bytes.data() + bytes.size() - 5, 4), 0);
  }));
  EXPECT_EQ(taken, 1u);
  uint8_t last = 0;
  ASSERT_TRUE(buffered.Read(&last, 1));
  EXPECT_EQ(last, bytes.back());
}

TEST(BufferedFileTest, AFileEndingBeforeItsSizeFailsWithoutAPartialElement) {
  CutShortFile file(Counting(kCapacity + 6), kCapacity + 400);
  BufferedFile buffered;
  buffered.Reset(&file, false);
  uint32_t whole = 0;
  EXPECT_FALSE(
      buffered.ReadRun<4>((kCapacity + 400) / 4, [&](const char*, uint32_t n) { whole += n; }));
  EXPECT_EQ(whole, (kCapacity + 4) / 4) << "the elements before the cut arrive";
  EXPECT_EQ(buffered.BytesLeft(), 0u) << "nothing more is read after the cut";

  CutShortFile again(Counting(10), 20);
  buffered.Reset(&again, false);
  uint8_t word[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  ASSERT_TRUE(buffered.Read(word, 4));
  uint8_t vector[12];
  std::memset(vector, 0xEE, sizeof(vector));
  EXPECT_FALSE(buffered.Read(vector, 12));
  for (uint8_t b : vector) EXPECT_EQ(b, 0xEE) << "a failed read delivers nothing";
}

// A run lands in the file as that many single writes would land: the same bytes, also when the
// file fills up part way.
TEST(BufferedFileTest, RunsWriteAsTheirElementsWouldOneByOne) {
  const std::vector<uint8_t> values = Counting(12 * 9000);
  for (uint32_t capacity : {UINT32_MAX, kCapacity + 100, 1000u}) {
    SCOPED_TRACE(capacity);
    MemoryFile by_run({}, capacity);
    MemoryFile by_element({}, capacity);
    BufferedFile run;
    BufferedFile single;
    run.Reset(&by_run, true);
    single.Reset(&by_element, true);
    const uint8_t odd[3] = {1, 2, 3};
    ASSERT_TRUE(run.Write(odd, 3));
    ASSERT_TRUE(single.Write(odd, 3));
    const bool run_ok = run.WriteRun(values.data(), 9000, 12);
    bool single_ok = true;
    for (uint32_t i = 0; i < 9000; ++i) single_ok = single.Write(&values[12 * i], 12) && single_ok;
    EXPECT_EQ(run.Flush() && run_ok, single.Flush() && single_ok);
    EXPECT_EQ(by_run.bytes(), by_element.bytes());
  }
}

TEST(BufferedFileTest, NothingCountsAfterAShortWrite) {
  MemoryFile file({}, 10);
  BufferedFile buffered;
  buffered.Reset(&file, true);
  const std::vector<uint8_t> big = Counting(kCapacity);
  EXPECT_FALSE(buffered.Write(big.data(), kCapacity)) << "a piece that large goes straight through";
  EXPECT_FALSE(buffered.Write(big.data(), 4));
  EXPECT_FALSE(buffered.Flush());
  EXPECT_EQ(file.bytes().size(), 10u);
}

}  // namespace
}  // namespace tsr::test
