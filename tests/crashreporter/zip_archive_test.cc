#include "crashreporter/files/zip_archive.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include "crashreporter/files/zip_archive_internal.h"
#include "crashreporter/reporter_log_capture.h"
#include "support/files/temp_dir.h"
#include "support/files/test_paths.h"

namespace tsr {
namespace {

using test::ReporterLogCapture;
using test::TempDir;
using ::testing::ElementsAre;

const std::string kChecker = test::TestDataDir() + "/../crashreporter/zip_check.py";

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
    auto [output, status] = RunCommand("python3 '" + kChecker + "' '" + path + "'");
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
// no 32-bit field is ever cut; smaller entries after it still go in. Every file left out is
// named in the reporter's log, on one thread and on several.
class ZipLimitsTest : public ZipArchiveTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ZipLimitsTest, EntriesBeyondTheFormatLimitsAreLeftOutAndLogged) {
  const ZipArchiveOptions options{GetParam()};
  const std::string big = RandomBytes(4000, 3);
  zip_internal::ZipLimits limits;
  limits.max_archive_size = 1000;
  limits.block_size = 1024;  // the big entry is cut into blocks when several threads pack
  ReporterLogCapture log;
  MemoryBuffer archive = zip_internal::BuildZipArchive(
      MakeGroup({{"first.txt", "hello"}, {"big.bin", big}, {"last.txt", "bye"}}), limits, options);
  ReadArchive read = ReadBack(archive);
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.entries[0].name_hex, Hex("first.txt"));
  EXPECT_EQ(read.entries[1].name_hex, Hex("last.txt"));
  EXPECT_EQ(read.entries[1].data_hex, Hex("bye"));

  // Exactly at the limit still fits: the same archive under a limit of its own size.
  limits.max_archive_size = archive.Size();
  const uint64_t limits_of_same = archive.Size();
  MemoryBuffer same = zip_internal::BuildZipArchive(
      MakeGroup({{"first.txt", "hello"}, {"big.bin", big}, {"last.txt", "bye"}}), limits, options);
  EXPECT_EQ(ArchiveBytes(same), ArchiveBytes(archive));

  // The end record counts entries in 16 bits: the files past the count go, and are counted.
  limits = {};
  limits.max_entries = 2;
  archive = zip_internal::BuildZipArchive(
      MakeGroup({{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}}), limits, options);
  read = ReadBack(archive);
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.entries[1].name_hex, Hex("2"));

  // A name longer than its 16-bit length field cannot be written.
  archive = BuildZipArchive(MakeGroup({{std::string(70000, 'n'), "x"}, {"ok", "y"}}), options);
  read = ReadBack(archive);
  ASSERT_EQ(read.entries.size(), 1u);
  EXPECT_EQ(read.entries[0].name_hex, Hex("ok"));

  EXPECT_THAT(
      log.Messages(),
      ElementsAre("Zip: file 'big.bin' left out: it would carry the archive past 1000 bytes",
                  "Zip: file 'big.bin' left out: it would carry the archive past " +
                      std::to_string(limits_of_same) + " bytes",
                  "Zip: 2 files left out from '3' on: an archive holds at most 2 entries",
                  "Zip: file '" + std::string(64, 'n') +
                      "...' left out: its name of 70000 bytes is too long"));
}

INSTANTIATE_TEST_SUITE_P(Threads, ZipLimitsTest, ::testing::Values(1u, 4u));

// Repetitive data with long-range structure: short records that differ in a counter, runs of
// zeros, and text, so matches cross every block boundary.
std::string RepetitiveBytes(size_t size) {
  std::string bytes;
  for (uint32_t i = 0; bytes.size() < size; ++i) {
    if (i % 7 == 0) bytes.append(300 + i % 500, '\0');
    bytes += "frame " + std::to_string(i / 3) + " took 16 ms;";
    bytes.append(reinterpret_cast<const char*>(&i), sizeof(i));
  }
  bytes.resize(size);
  return bytes;
}

// zlib's raw deflate of `bytes` in one stream at the archive's settings: what every entry held
// before entries were cut into blocks.
std::string SingleStreamDeflate(const std::string& bytes) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY),
            Z_OK);
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

uint32_t ZlibCrc(const std::string& bytes) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Entries of every size around the block boundaries, incompressible and repetitive, for a block
// shorter than deflate's 32 KiB window (the preset dictionary spans several blocks) and one
// longer. Every thread count gives an archive that both readers take and that extracts to the
// same bytes with zlib's CRC-32.
TEST_F(ZipArchiveTest, BlocksJoinIntoEntriesThatExtractWhole) {
  for (const uint32_t block : {1000u, 40000u}) {
    std::vector<std::pair<std::string, std::string>> files;
    const std::vector<size_t> sizes = {
        0, 1, block - 1, block, block + 1, 2 * block - 1, 2 * block, 2 * block + 1, 9 * block + 7};
    for (const size_t size : sizes) {
      files.push_back({"random-" + std::to_string(size), RandomBytes(size, uint32_t(size))});
      files.push_back({"repetitive-" + std::to_string(size), RepetitiveBytes(size)});
    }
    zip_internal::ZipLimits limits;
    limits.block_size = block;
    for (const uint32_t threads : {1u, 2u, 8u}) {
      SCOPED_TRACE("block " + std::to_string(block) + ", threads " + std::to_string(threads));
      MemoryBuffer archive = zip_internal::BuildZipArchive(MakeGroup(files), limits, {threads});
      const ReadArchive read = ReadBack(archive);
      ASSERT_EQ(read.entries.size(), files.size() - 2);  // the two empty ones are left out
      for (size_t i = 0; i < read.entries.size(); ++i) {
        const auto& [name, bytes] = files[i + 2];
        const ReadEntry& e = read.entries[i];
        SCOPED_TRACE(name);
        EXPECT_EQ(e.name_hex, Hex(name));
        EXPECT_EQ(e.method, 8);
        EXPECT_EQ(e.size, bytes.size());
        EXPECT_EQ(e.crc, ZlibCrc(bytes));
        EXPECT_EQ(e.data_hex, Hex(bytes));
      }
    }
  }
}

// Entries below two blocks are still one stream each, whatever the thread count: the bytes
// zlib gives for the whole entry, so such archives are the same byte for byte. A large entry
// is cut into blocks only when several threads pack.
TEST_F(ZipArchiveTest, EntriesBelowTwoBlocksKeepTheirSingleStreamBytes) {
  const uint32_t block = 4096;
  const std::vector<std::pair<std::string, std::string>> files = {
      {"a.log", RepetitiveBytes(2 * block - 1)},
      {"b.bin", RandomBytes(block + 5, 4)},
      {"c.txt", "short"},
      {"large.bin", RepetitiveBytes(6 * block)},
  };
  zip_internal::ZipLimits limits;
  limits.block_size = block;
  const std::string serial =
      ArchiveBytes(zip_internal::BuildZipArchive(MakeGroup(files), limits, {1}));
  MemoryBuffer archive = zip_internal::BuildZipArchive(MakeGroup(files), limits, {8});
  const std::string parallel = ArchiveBytes(archive);
  const ReadArchive read = ReadBack(archive);
  ASSERT_EQ(read.entries.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    const ReadEntry& e = read.entries[i];
    const size_t data_at = e.header_offset + 30 + files[i].first.size();
    const std::string stored = parallel.substr(data_at, e.compressed_size);
    const std::string single = SingleStreamDeflate(files[i].second);
    SCOPED_TRACE(files[i].first);
    if (i + 1 < files.size()) {
      EXPECT_EQ(Hex(stored), Hex(single));
      EXPECT_EQ(serial.substr(data_at, e.compressed_size), stored);
    } else {
      EXPECT_NE(stored, single);  // cut into blocks: each ends with a sync flush
      EXPECT_EQ(serial.substr(data_at, single.size()), single);
    }
  }
}

// Blocks at the default size cost next to nothing in size against one stream per entry.
TEST_F(ZipArchiveTest, DefaultBlocksStayWithinHalfAPercentOfOneStream) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"dump.mdmp", RepetitiveBytes(3 << 20)}, {"noise.bin", RandomBytes(1 << 20, 5)}};
  for (const auto& file : files) {
    const uint64_t serial = BuildZipArchive(MakeGroup({file}), {1}).Size();
    MemoryBuffer parallel = BuildZipArchive(MakeGroup({file}), {8});
    SCOPED_TRACE(file.first);
    EXPECT_LE(parallel.Size(), serial + serial / 200);
    EXPECT_EQ(ReadBack(parallel).entries.at(0).data_hex, Hex(file.second));
  }
}

// The same files written to `dir` and given as files on disk, read while they are packed.
FileGroup MakeFileGroup(const std::vector<std::pair<std::string, std::string>>& files,
                        TempDir& dir) {
  FileGroup group;
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& [name, bytes] = files[i];
    const std::string path = dir.Write("file" + std::to_string(i), bytes);
    group.blobs.Push(FileBlob::OnDisk(DynStringBase(StringView(name)),
                                      DynStringBase(StringView(path)),
                                      static_cast<uint32_t>(bytes.size())));
    group.total_size += static_cast<uint32_t>(bytes.size());
  }
  return group;
}

// Files read while they are packed give the archive that their bytes in memory give, byte for
// byte: on one thread (read in pieces of a single stream, past one piece of 1 MiB too) and on
// several (each block read with the bytes before it), around every block boundary.
TEST_F(ZipArchiveTest, FilesOnDiskPackAsTheirBytesInMemory) {
  for (const uint32_t block : {1000u, 40000u}) {
    std::vector<std::pair<std::string, std::string>> files;
    const std::vector<size_t> sizes = {
        1, block - 1, block, block + 1, 2 * block - 1, 2 * block, 2 * block + 1, 9 * block + 7};
    for (const size_t size : sizes) {
      files.push_back({"random-" + std::to_string(size), RandomBytes(size, uint32_t(size))});
      files.push_back({"repetitive-" + std::to_string(size), RepetitiveBytes(size)});
    }
    files.push_back({"empty", ""});
    files.push_back({"large", RepetitiveBytes((5 << 20) / 2 + 3)});
    TempDir dir;
    zip_internal::ZipLimits limits;
    limits.block_size = block;
    for (const uint32_t threads : {1u, 2u, 8u}) {
      SCOPED_TRACE("block " + std::to_string(block) + ", threads " + std::to_string(threads));
      ReporterLogCapture log;
      const std::string in_memory =
          ArchiveBytes(zip_internal::BuildZipArchive(MakeGroup(files), limits, {threads}));
      MemoryBuffer on_disk =
          zip_internal::BuildZipArchive(MakeFileGroup(files, dir), limits, {threads});
      EXPECT_EQ(ArchiveBytes(on_disk), in_memory);
      EXPECT_EQ(ReadBack(on_disk).entries.size(), files.size() - 1);
      EXPECT_THAT(log.Messages(), ::testing::IsEmpty());
    }
  }
}

// A file that is gone, or shorter, when it is packed than when it was collected is left out
// with a log line naming it and why; the files around it are packed and the archive reads back
// whole. A file that grew (as a log still written to does) is packed with the bytes it held
// when it was collected. Both a single-stream entry and one cut into blocks, on one thread and
// on several.
TEST_F(ZipArchiveTest, FilesChangedBeforePackingArePackedAsCollectedOrLeftOut) {
  const uint32_t block = 1000;
  const struct {
    const char* name;
    void (*change)(const std::string& path);
    const char* reason;  // null: packed as collected
  } cases[] = {
      {"vanished", [](const std::string& path) { ASSERT_EQ(unlink(path.c_str()), 0); },
       "it could not be opened"},
      {"shrunk", [](const std::string& path) { ASSERT_EQ(truncate(path.c_str(), 700), 0); },
       "it is shorter than when it was collected"},
      {"grown",
       [](const std::string& path) {
         FILE* file = std::fopen(path.c_str(), "ab");
         ASSERT_NE(file, nullptr);
         std::fputs("more", file);
         std::fclose(file);
       },
       nullptr},
  };
  for (const auto& c : cases) {
    for (const size_t size : {size_t{900}, size_t{5 * block + 1}}) {
      for (const uint32_t threads : {1u, 4u}) {
        SCOPED_TRACE(std::string(c.name) + ", size " + std::to_string(size) + ", threads " +
                     std::to_string(threads));
        const std::vector<std::pair<std::string, std::string>> files = {
            {"before.log", RepetitiveBytes(3 * block)},
            {"changed.bin", RandomBytes(size, 7)},
            {"after.log", "after"}};
        TempDir dir;
        FileGroup group = MakeFileGroup(files, dir);
        c.change(group.blobs[1].path.view().str());
        zip_internal::ZipLimits limits;
        limits.block_size = block;
        ReporterLogCapture log;
        MemoryBuffer archive = zip_internal::BuildZipArchive(std::move(group), limits, {threads});
        const ReadArchive read = ReadBack(archive);
        std::vector<std::string> packed;
        for (const ReadEntry& e : read.entries) packed.push_back(e.data_hex);
        if (c.reason) {
          EXPECT_THAT(packed, ElementsAre(Hex(files[0].second), Hex("after")));
          EXPECT_THAT(log.Messages(),
                      ElementsAre(std::string("Zip: file 'changed.bin' left out: ") + c.reason));
        } else {
          EXPECT_THAT(packed,
                      ElementsAre(Hex(files[0].second), Hex(files[1].second), Hex("after")));
          EXPECT_THAT(log.Messages(), ::testing::IsEmpty());
        }
      }
    }
  }
}

// Canceling packs nothing more and gives no archive, for files on disk as for bytes in memory:
// set before packing starts, and from another thread while a large file is being deflated.
TEST_F(ZipArchiveTest, CancelStopsPackingFilesOnDisk) {
  TempDir dir;
  const std::vector<std::pair<std::string, std::string>> files = {
      {"dump.mdmp", RandomBytes(8 << 20, 9)}, {"a.log", "log"}};
  for (const uint32_t threads : {1u, 4u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    std::atomic<bool> cancel{true};
    EXPECT_EQ(BuildZipArchive(MakeFileGroup(files, dir), {threads, &cancel}).Size(), 0u);

    cancel = false;
    std::thread canceler([&] { cancel = true; });
    MemoryBuffer archive = BuildZipArchive(MakeFileGroup(files, dir), {threads, &cancel});
    canceler.join();
    EXPECT_EQ(archive.Size(), 0u);
  }
}

}  // namespace
}  // namespace tsr
