#include "crashreporter/zip_archive.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "crashreporter/zip_archive_internal.h"

namespace tsr {
namespace {

using test::TempDir;

const char kChecker[] = TSR_TEST_DATA_DIR "/../crashreporter/zip_check.py";

FileGroup MakeGroup(const std::vector<std::pair<std::string, std::string>>& files) {
  FileGroup group;
  for (const auto& [name, bytes] : files) {
    FileBlob blob;
    blob.name = StringView(name);
    blob.bytes.Resize(static_cast<uint32_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(blob.bytes.Data(), bytes.data(), bytes.size());
    group.total_size += blob.bytes.Size();
    group.blobs.Push(std::move(blob));
  }
  return group;
}

std::string ArchiveBytes(const MemoryBuffer& archive) {
  return std::string(reinterpret_cast<const char*>(archive.Data()), archive.Size());
}

std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex.empty() ? "-" : hex;
}

// The output of a command and its exit status.
std::pair<std::string, int> RunCommand(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {"popen failed", -1};
  std::string output;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), pipe)) > 0) output.append(chunk, n);
  return {output, pclose(pipe)};
}

struct ReadEntry {
  std::string name_hex, date_time, data_hex;
  int method, flags, internal_attr, create_version, extract_version, create_system;
  uint64_t external_attr, header_offset, compressed_size, size, crc;
};

struct ReadArchive {
  size_t count = 0;
  uint64_t directory_offset = 0;
  std::vector<ReadEntry> entries;
};

// Writes the archive to a file and reads it back with Info-ZIP's unzip and Python's zipfile.
class ZipArchiveTest : public ::testing::Test {
 protected:
  ReadArchive ReadBack(const MemoryBuffer& archive, bool expect_unzip_ok = true) {
    const std::string path = temp_.path() + "/archive.zip";
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (!file) return {};
    std::fwrite(archive.Data(), 1, archive.Size(), file);
    std::fclose(file);

    if (expect_unzip_ok) {
      auto [unzip_output, unzip_status] = RunCommand("unzip -tq '" + path + "' 2>&1");
      EXPECT_EQ(unzip_status, 0) << unzip_output;
    }
    auto [output, status] = RunCommand(std::string("python3 '") + kChecker + "' '" + path + "'");
    EXPECT_EQ(status, 0) << output;
    std::istringstream lines(output);
    ReadArchive read;
    std::string word;
    lines >> word >> read.count >> read.directory_offset;
    EXPECT_EQ(word, "archive") << output;
    for (size_t i = 0; i < read.count; ++i) {
      ReadEntry e;
      lines >> e.name_hex >> e.method >> e.flags >> e.date_time >> e.internal_attr >>
          e.external_attr >> e.header_offset >> e.compressed_size >> e.size >> e.crc >>
          e.create_version >> e.extract_version >> e.create_system >> e.data_hex;
      read.entries.push_back(e);
    }
    return read;
  }

  TempDir temp_;
};

TEST_F(ZipArchiveTest, NoBytesGiveTheTwentyTwoByteEndRecord) {
  const std::string expected("PK\x05\x06" + std::string(18, '\0'));
  EXPECT_EQ(ArchiveBytes(BuildZipArchive(MakeGroup({}))), expected);
  MemoryBuffer archive = BuildZipArchive(MakeGroup({{"empty.log", ""}, {"dump.mdmp", ""}}));
  EXPECT_EQ(ArchiveBytes(archive), expected);
  const ReadArchive read = ReadBack(archive, /*expect_unzip_ok=*/false);  // unzip: "empty"
  EXPECT_EQ(read.count, 0u);
}

TEST_F(ZipArchiveTest, EntriesReadBackWithTheFixedFieldsInOrder) {
  const std::string text = [] {
    std::string log;
    for (int i = 0; i < 500; ++i) log += "[00:00:" + std::to_string(i) + "] Loading level\n";
    return log;
  }();
  const std::vector<std::pair<std::string, std::string>> files = {
      {"a.txt", "x"},
      {"console.log", text},
      {"skipped.log", ""},
      {"dump.mdmp", RandomBytes(70000, 1)},  // random data deflates larger, still method 8
      {"console.log", "again\n"},
      {"amd/crash.rgd", RandomBytes(3, 2)},
  };
  MemoryBuffer archive = BuildZipArchive(MakeGroup(files));
  const ReadArchive read = ReadBack(archive);

  const std::vector<size_t> kept = {0, 1, 3, 4, 5};
  ASSERT_EQ(read.entries.size(), kept.size());
  uint64_t offset = 0;
  for (size_t i = 0; i < kept.size(); ++i) {
    const auto& [name, bytes] = files[kept[i]];
    const ReadEntry& e = read.entries[i];
    SCOPED_TRACE(name);
    EXPECT_EQ(e.name_hex, Hex(name));
    EXPECT_EQ(e.data_hex, Hex(bytes));  // zipfile has checked the CRC while reading
    EXPECT_EQ(e.size, bytes.size());
    EXPECT_EQ(e.method, 8);
    EXPECT_EQ(e.flags, 2);
    EXPECT_EQ(e.date_time, "2019-9-25-9-2-20");
    EXPECT_EQ(e.external_attr, 0x20u);
    EXPECT_EQ(e.create_version, 20);
    EXPECT_EQ(e.extract_version, 20);
    EXPECT_EQ(e.create_system, 0);
    EXPECT_EQ(e.header_offset, offset);
    offset += 30 + name.size() + e.compressed_size;
  }
  EXPECT_EQ(read.directory_offset, offset);
  EXPECT_EQ(read.entries[1].internal_attr, 1);  // the log is text
  EXPECT_EQ(read.entries[2].internal_attr, 0);  // the dump is not
  EXPECT_GT(read.entries[2].compressed_size, read.entries[2].size);
  EXPECT_LT(read.entries[1].compressed_size, text.size() / 4);
}

// An entry that would carry the archive past its limit (4 GiB in real use) is left out, so
// no 32-bit field is ever cut; smaller entries after it still go in.
TEST_F(ZipArchiveTest, EntriesBeyondTheFormatLimitsAreLeftOut) {
  const std::string big = RandomBytes(4000, 3);
  zip_internal::ZipLimits limits;
  limits.max_archive_size = 1000;
  MemoryBuffer archive = zip_internal::BuildZipArchive(
      MakeGroup({{"first.txt", "hello"}, {"big.bin", big}, {"last.txt", "bye"}}), limits);
  ReadArchive read = ReadBack(archive);
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.entries[0].name_hex, Hex("first.txt"));
  EXPECT_EQ(read.entries[1].name_hex, Hex("last.txt"));
  EXPECT_EQ(read.entries[1].data_hex, Hex("bye"));

  // Exactly at the limit still fits: the same archive under a limit of its own size.
  limits.max_archive_size = archive.Size();
  MemoryBuffer same = zip_internal::BuildZipArchive(
      MakeGroup({{"first.txt", "hello"}, {"big.bin", big}, {"last.txt", "bye"}}), limits);
  EXPECT_EQ(ArchiveBytes(same), ArchiveBytes(archive));

  // The end record counts entries in 16 bits.
  limits = {};
  limits.max_entries = 2;
  archive = zip_internal::BuildZipArchive(MakeGroup({{"1", "a"}, {"2", "b"}, {"3", "c"}}), limits);
  read = ReadBack(archive);
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.entries[1].name_hex, Hex("2"));

  // A name longer than its 16-bit length field cannot be written.
  archive = BuildZipArchive(MakeGroup({{std::string(70000, 'n'), "x"}, {"ok", "y"}}));
  read = ReadBack(archive);
  ASSERT_EQ(read.entries.size(), 1u);
  EXPECT_EQ(read.entries[0].name_hex, Hex("ok"));
}

}  // namespace
}  // namespace tsr
