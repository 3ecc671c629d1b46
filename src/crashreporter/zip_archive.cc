#include "crashreporter/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <utility>

#include "crashreporter/zip_archive_internal.h"
#include "system/codec/crc32.h"
#include "system/containers/local_array.h"
#include "system/memory/memory.h"
#include "system/io/stream.h"

namespace tsr {
namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kEndRecordSignature = 0x06054B50;
constexpr uint16_t kVersion = 20;  // 2.0, made on MS-DOS
constexpr uint16_t kFlags = 2;
constexpr uint16_t kMethodDeflate = 8;
constexpr uint16_t kDosTime = 0x484A;  // 09:02:20
constexpr uint16_t kDosDate = 0x4F39;  // 2019-09-25
constexpr uint32_t kExternalAttributes = 0x20;
constexpr uint32_t kLocalHeaderSize = 30;
constexpr uint32_t kCentralHeaderSize = 46;
constexpr uint32_t kEndRecordSize = 22;
constexpr uint64_t kMaxNameLength = 0xFFFF;
// Input bytes deflated between two looks at the cancel flag.
constexpr uint32_t kCancelPiece = 1u << 20;

struct ZipEntry {
  const char* name;
  uint32_t name_length;
  const uint8_t* data;
  uint64_t size;
  uint16_t time;
  uint16_t date;
  bool is_text;
  uint32_t crc;
  uint32_t compressed_size;
  uint32_t uncompressed_size;
  uint32_t local_header_offset;
};

// Little-endian fields written into a fixed record.
class RecordWriter {
 public:
  explicit RecordWriter(uint8_t* out) : out_(out) {}
  RecordWriter& U16(uint16_t value) {
    out_[0] = static_cast<uint8_t>(value);
    out_[1] = static_cast<uint8_t>(value >> 8);
    out_ += 2;
    return *this;
  }
  RecordWriter& U32(uint32_t value) {
    U16(static_cast<uint16_t>(value));
    return U16(static_cast<uint16_t>(value >> 16));
  }

 private:
  uint8_t* out_;
};

// The local header and name go in front of data already deflated in place, so they are
// written into the buffer rather than appended.
void WriteLocalHeader(uint8_t* out, const ZipEntry& entry) {
  RecordWriter(out)
      .U32(kLocalHeaderSignature)
      .U16(kVersion)
      .U16(kFlags)
      .U16(kMethodDeflate)
      .U16(entry.time)
      .U16(entry.date)
      .U32(entry.crc)
      .U32(entry.compressed_size)
      .U32(entry.uncompressed_size)
      .U16(static_cast<uint16_t>(entry.name_length))
      .U16(0);
  std::memcpy(out + kLocalHeaderSize, entry.name, entry.name_length);
}

void WriteCentralHeader(COutputStream& out, const ZipEntry& entry) {
  uint8_t record[kCentralHeaderSize];
  RecordWriter(record)
      .U32(kCentralHeaderSignature)
      .U16(kVersion)
      .U16(kVersion)
      .U16(kFlags)
      .U16(kMethodDeflate)
      .U16(entry.time)
      .U16(entry.date)
      .U32(entry.crc)
      .U32(entry.compressed_size)
      .U32(entry.uncompressed_size)
      .U16(static_cast<uint16_t>(entry.name_length))
      .U16(0)  // extra field length
      .U16(0)  // comment length
      .U16(0)  // disk number start
      .U16(entry.is_text ? 1 : 0)
      .U32(kExternalAttributes)
      .U32(entry.local_header_offset);
  out.Write(record, sizeof(record));
  out.Write(entry.name, entry.name_length);
}

void WriteEndRecord(COutputStream& out, uint32_t entries, uint32_t directory_size,
                    uint32_t directory_offset) {
  uint8_t record[kEndRecordSize];
  RecordWriter(record)
      .U32(kEndRecordSignature)
      .U16(0)
      .U16(0)
      .U16(static_cast<uint16_t>(entries))
      .U16(static_cast<uint16_t>(entries))
      .U32(directory_size)
      .U32(directory_offset)
      .U16(0);
  out.Write(record, sizeof(record));
}

bool IsCanceled(const std::atomic<bool>* cancel) {
  return cancel && cancel->load(std::memory_order_relaxed);
}

// One raw deflate stream reused for every entry. Entries are deflated straight into the
// archive, so the archive is the only copy of the compressed bytes.
class EntryDeflater {
 public:
  EntryDeflater() {
    ok_ = deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) ==
          Z_OK;
  }
  EntryDeflater(const EntryDeflater&) = delete;
  EntryDeflater& operator=(const EntryDeflater&) = delete;
  ~EntryDeflater() {
    if (ok_) deflateEnd(&stream_);
  }

  // The room one call needs, capped at what a 32-bit entry could hold.
  uint64_t Bound(uint32_t size) {
    return std::min<uint64_t>(deflateBound(&stream_, size), UINT32_MAX);
  }

  // Compresses `size` bytes into `out`. False when zlib cannot finish, also when the output
  // would not fit `room` (then it would not fit a ZIP entry either), and when `cancel` is set
  // between two pieces of input.
  bool Deflate(const uint8_t* data, uint32_t size, uint8_t* out, uint64_t room,
               const std::atomic<bool>* cancel) {
    if (!ok_) return false;
    deflateReset(&stream_);
    stream_.next_out = out;
    stream_.avail_out = static_cast<uInt>(room);
    // Fed in pieces so that a cancel is seen within one piece's work, not a whole dump's.
    uint32_t left = size;
    do {
      const uint32_t piece = std::min(left, kCancelPiece);
      stream_.next_in = const_cast<Bytef*>(data + (size - left));
      stream_.avail_in = piece;
      left -= piece;
      const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
      const int result = deflate(&stream_, flush);
      if (flush == Z_FINISH) return result == Z_STREAM_END;
      if (result != Z_OK || stream_.avail_in != 0) return false;
    } while (!IsCanceled(cancel));
    return false;
  }

  uint64_t OutputSize() const { return stream_.total_out; }
  bool IsText() const { return stream_.data_type == Z_TEXT; }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

uint32_t Crc32Of(const uint8_t* data, uint64_t size) {
  Crc32 crc;
  crc.Init(0);
  crc.Update(data, size);
  return crc.Final();
}

}  // namespace

namespace zip_internal {

MemoryBuffer BuildZipArchive(FileGroup group, const ZipLimits& limits,
                             const std::atomic<bool>* cancel) {
  MemoryBuffer buffer;
  buffer.Init(uint64_t{group.total_size} + 2048);
  CMemoryOutputStream out(buffer);
  LocalArray<ZipEntry, 10> written;
  uint64_t directory_size = 0;
  EntryDeflater deflater;

  for (const FileBlob& blob : group.blobs) {
    if (IsCanceled(cancel)) return MemoryBuffer();
    const uint32_t size = blob.bytes.Size();
    const uint32_t name_length = blob.name.Length();
    if (size == 0 || name_length > kMaxNameLength) continue;
    if (written.Count() >= limits.max_entries) break;
    const uint64_t offset = buffer.Position();
    const uint64_t header_size = kLocalHeaderSize + name_length;
    const uint64_t room = deflater.Bound(size);
    uint8_t* local = buffer.PrepareWrite(header_size + room);
    if (!local || !deflater.Deflate(blob.bytes.Data(), size, local + header_size, room, cancel)) {
      if (IsCanceled(cancel)) return MemoryBuffer();
      continue;
    }

    // Everything after this entry must still fit: its own central record and the end record.
    const uint64_t entry_end = offset + header_size + deflater.OutputSize();
    const uint64_t entry_directory = kCentralHeaderSize + name_length;
    if (entry_end + directory_size + entry_directory + kEndRecordSize > limits.max_archive_size) {
      continue;
    }

    ZipEntry entry{};
    entry.name = blob.name.c_str();
    entry.name_length = name_length;
    entry.data = blob.bytes.Data();
    entry.size = size;
    entry.time = kDosTime;
    entry.date = kDosDate;
    entry.is_text = deflater.IsText();
    entry.crc = Crc32Of(entry.data, size);
    entry.compressed_size = static_cast<uint32_t>(deflater.OutputSize());
    entry.uncompressed_size = size;
    entry.local_header_offset = static_cast<uint32_t>(offset);
    WriteLocalHeader(local, entry);
    buffer.CommitWrite(header_size + entry.compressed_size);
    written.Push(entry);
    directory_size += entry_directory;
  }

  const uint64_t directory_offset = out.Tell();
  for (const ZipEntry& entry : written) WriteCentralHeader(out, entry);
  WriteEndRecord(out, written.Count(), static_cast<uint32_t>(out.Tell() - directory_offset),
                 static_cast<uint32_t>(directory_offset));
  return buffer;
}

}  // namespace zip_internal

MemoryBuffer BuildZipArchive(FileGroup group) {
  return zip_internal::BuildZipArchive(std::move(group), zip_internal::ZipLimits{});
}

MemoryBuffer BuildZipArchive(FileGroup group, const std::atomic<bool>* cancel) {
  return zip_internal::BuildZipArchive(std::move(group), zip_internal::ZipLimits{}, cancel);
}

}  // namespace tsr
