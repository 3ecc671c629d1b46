#include "crashreporter/files/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "crashreporter/files/zip_archive_internal.h"
#include "crashreporter/log/reporter_log.h"
#include "platform/files/file_ops.h"
#include "platform/files/native_file.h"
#include "system/codec/crc32.h"
#include "system/containers/local_array.h"
#include "system/io/stream.h"
#include "system/memory/memory.h"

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
// Deflate's window: a block primed with this much of the bytes before it finds every match
// that one stream over the whole entry would.
constexpr uint32_t kDictionarySize = 32768;
// A sync flush ends a block with an empty stored block, which a finishing bound leaves out.
constexpr uint64_t kFlushMargin = 64;
// Input bytes a single stream deflates between two looks at the cancel flag.
constexpr uint32_t kCancelPiece = 1u << 20;
constexpr const char* kDeflateFailed = "deflate failed";
constexpr const char* kCanceled = "canceled";

bool IsCanceled(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

struct ZipEntry {
  const char* name;
  uint32_t name_length;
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

// The local header and name go in front of data already written behind them, so they are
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

uint32_t Crc32Of(const uint8_t* data, uint64_t size) {
  Crc32 crc;
  crc.Init(0);
  crc.Update(data, size);
  return crc.Final();
}

// A worker's output for one piece, kept and reused from piece to piece.
class OutputBlock {
 public:
  OutputBlock() = default;
  OutputBlock(const OutputBlock&) = delete;
  OutputBlock& operator=(const OutputBlock&) = delete;
  ~OutputBlock() { MemFree(data_); }

  // At least `capacity` bytes; the bytes held so far are kept.
  void Reserve(uint64_t capacity) {
    if (capacity <= capacity_) return;
    data_ = static_cast<uint8_t*>(MemRealloc(data_, capacity));
    capacity_ = capacity;
  }

  uint8_t* data() const { return data_; }
  uint64_t capacity() const { return capacity_; }
  uint64_t size = 0;

 private:
  uint8_t* data_ = nullptr;
  uint64_t capacity_ = 0;
};

// Reads the files of blobs on disk for one thread, keeping the last file open: the blocks of a
// large entry that one thread takes come from the same file. A file is packed with the bytes
// it held when it was collected: one that grew since (the reporter's own log is among the
// files, and is written to while they are packed) gives its first bytes, one that shrank is
// left out.
class FileReader {
 public:
  // Reads `count` bytes at `offset` of the blob's file into `out`. Null when done, else why the
  // file is left out.
  const char* Read(const FileBlob& blob, uint64_t offset, uint8_t* out, uint32_t count) {
    if (const char* failure = OpenFor(blob)) return failure;
    if (file_.ReadAt(offset, out, count) != count) return "it could not be read whole";
    return nullptr;
  }

 private:
  const char* OpenFor(const FileBlob& blob) {
    if (open_for_ == &blob) return nullptr;
    open_for_ = nullptr;
    // Looked at again before opening: a pipe put in the file's place would block the open.
    platform::FileInfo info;
    if (!platform::GetFileInfo(blob.path.view().sv(), &info) || !info.is_regular ||
        !file_.Open(blob.path.view().sv(), platform::NativeFile::Mode::kRead)) {
      return "it could not be opened";
    }
    if (file_.Size() < int64_t{blob.file_size}) return "it is shorter than when it was collected";
    open_for_ = &blob;
    return nullptr;
  }

  platform::NativeFile file_;
  const FileBlob* open_for_ = nullptr;
};

// A blob's bytes where a thread needs them: straight from memory, or read from the blob's file
// into a buffer that is reused.
class BlobInput {
 public:
  BlobInput(FileReader& reader, OutputBlock& buffer) : reader_(reader), buffer_(buffer) {}

  // The `count` bytes at `offset`, or null when the file could not give them (`failure` says
  // why). Valid until the next call.
  const uint8_t* Bytes(const FileBlob& blob, uint64_t offset, uint32_t count) {
    if (!blob.IsOnDisk()) return blob.bytes.Data() + offset;
    buffer_.Reserve(count);
    failure = reader_.Read(blob, offset, buffer_.data(), count);
    return failure ? nullptr : buffer_.data();
  }

  const char* failure = nullptr;

 private:
  FileReader& reader_;
  OutputBlock& buffer_;
};

// One raw deflate stream with the archive's settings, reused for every entry or block that one
// thread compresses.
class Deflater {
 public:
  Deflater() {
    ok_ = deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) ==
          Z_OK;
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  ~Deflater() {
    if (ok_) deflateEnd(&stream_);
  }

  // The room one finishing call needs, capped at what a 32-bit entry could hold.
  uint64_t Bound(uint32_t size) {
    return std::min<uint64_t>(deflateBound(&stream_, size), UINT32_MAX);
  }

  // Compresses a whole blob as one stream into `out`, with the CRC-32 of its bytes in `crc`.
  // Null when done, else why it failed: zlib cannot finish (also when the output would not fit
  // `room`, as then it would not fit a ZIP entry), the blob's file cannot give its bytes, or
  // `cancel` is set between two pieces of input. The input goes in pieces without flushes,
  // which gives the same bytes as one call, and only a piece of a file is held at a time.
  const char* Deflate(const FileBlob& blob, BlobInput& input, uint8_t* out, uint64_t room,
                      const std::atomic<bool>* cancel, uint32_t* crc) {
    if (!ok_) return kDeflateFailed;
    deflateReset(&stream_);
    stream_.next_out = out;
    stream_.avail_out = static_cast<uInt>(room);
    Crc32 sum;
    sum.Init(0);
    const uint32_t size = blob.Size();
    uint32_t left = size;
    do {
      const uint32_t piece = std::min(left, kCancelPiece);
      const uint8_t* data = input.Bytes(blob, size - left, piece);
      if (!data) return input.failure;
      sum.Update(data, piece);
      stream_.next_in = const_cast<Bytef*>(data);
      stream_.avail_in = piece;
      left -= piece;
      const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
      const int result = deflate(&stream_, flush);
      if (flush == Z_FINISH) {
        if (result != Z_STREAM_END) return kDeflateFailed;
        *crc = sum.Final();
        return nullptr;
      }
      if (result != Z_OK || stream_.avail_in != 0) return kDeflateFailed;
    } while (!IsCanceled(cancel));
    return kCanceled;
  }

  // Compresses one block of an entry into `out`: primed with the `preceding` bytes in front of
  // it (which `block` must be preceded by), so it loses no match across the cut, and ended on a
  // byte boundary by a sync flush, or finished when it is the entry's last, so the blocks of an
  // entry joined are one stream.
  bool DeflateBlock(const uint8_t* block, uint32_t size, uint32_t preceding, bool last,
                    OutputBlock& out) {
    if (!ok_) return false;
    deflateReset(&stream_);
    if (preceding != 0 && deflateSetDictionary(&stream_, block - preceding, preceding) != Z_OK) {
      return false;
    }
    out.Reserve(Bound(size) + kFlushMargin);
    stream_.next_in = const_cast<Bytef*>(block);
    stream_.avail_in = size;
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
      stream_.next_out = out.data() + stream_.total_out;
      stream_.avail_out = static_cast<uInt>(out.capacity() - stream_.total_out);
      const int result = deflate(&stream_, flush);
      if (result == Z_STREAM_END) break;
      if (result != Z_OK && result != Z_BUF_ERROR) return false;
      // A flush that left room has written everything.
      if (!last && stream_.avail_out != 0 && stream_.avail_in == 0) break;
      if (stream_.avail_out != 0) return false;
      out.Reserve(out.capacity() * 2);
    }
    out.size = stream_.total_out;
    return true;
  }

  uint64_t OutputSize() const { return stream_.total_out; }
  bool IsText() const { return stream_.data_type == Z_TEXT; }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

// Empty blobs are not entries; a name longer than its 16-bit field cannot be written.
bool IsPackable(const FileBlob& blob) {
  if (blob.Size() == 0) return false;
  if (blob.name.Length() > kMaxNameLength) {
    ReporterLog("Zip: file '%.64s...' left out: its name of %u bytes is too long",
                blob.name.c_str(), blob.name.Length());
    return false;
  }
  return true;
}

// The archive as entries are added in blob order. An entry's compressed bytes go behind room
// kept for its local header, which is written once the entry is complete; until then nothing of
// the entry is committed, so an entry left out leaves no trace.
class ArchiveWriter {
 public:
  ArchiveWriter(uint64_t capacity, const zip_internal::ZipLimits& limits) : limits_(limits) {
    buffer_.Init(capacity);
  }

  // Opens an entry for `blob`. False when the archive has no count left for it: the file is
  // left out and counted for the log.
  bool Begin(const FileBlob& blob) {
    if (written_.Count() >= limits_.max_entries) {
      if (entries_over_count_++ == 0) first_over_count_ = blob.name.c_str();
      return false;
    }
    entry_ = ZipEntry{};
    entry_.name = blob.name.c_str();
    entry_.name_length = blob.name.Length();
    entry_.time = kDosTime;
    entry_.date = kDosDate;
    entry_.uncompressed_size = blob.Size();
    entry_.local_header_offset = static_cast<uint32_t>(buffer_.Position());
    offset_ = buffer_.Position();
    pending_ = kLocalHeaderSize + entry_.name_length;
    over_limit_ = false;
    return true;
  }

  // Room for `count` more compressed bytes at the entry's end; null when no buffer could hold
  // them. Commit takes the bytes written there.
  uint8_t* Room(uint64_t count) {
    uint8_t* local = buffer_.PrepareWrite(pending_ + count);
    return local ? local + pending_ : nullptr;
  }
  void Commit(uint64_t count) { pending_ += count; }

  // Copies compressed bytes to the entry's end. Bytes past the archive's limit are not kept:
  // Finish leaves such an entry out. False when no buffer could hold them.
  bool Append(const uint8_t* bytes, uint64_t count) {
    if (over_limit_) return true;
    if (!Fits(pending_ + count)) {
      over_limit_ = true;
      return true;
    }
    uint8_t* room = Room(count);
    if (!room) return false;
    std::memcpy(room, bytes, count);
    Commit(count);
    return true;
  }

  // Writes the entry's header and keeps it, when everything after it still fits: its own
  // central record and the end record.
  void Finish(uint32_t crc, bool is_text) {
    if (over_limit_ || !Fits(pending_)) {
      ReporterLog("Zip: file '%s' left out: it would carry the archive past %llu bytes",
                  entry_.name, static_cast<unsigned long long>(limits_.max_archive_size));
      return;
    }
    entry_.crc = crc;
    entry_.is_text = is_text;
    entry_.compressed_size =
        static_cast<uint32_t>(pending_ - kLocalHeaderSize - entry_.name_length);
    WriteLocalHeader(buffer_.PrepareWrite(pending_), entry_);
    buffer_.CommitWrite(pending_);
    written_.Push(entry_);
    directory_size_ += kCentralHeaderSize + entry_.name_length;
  }

  void Abandon(const char* reason) {
    ReporterLog("Zip: file '%s' left out: %s", entry_.name, reason);
  }

  // Writes the central directory and the end record.
  MemoryBuffer Close() {
    if (entries_over_count_ != 0) {
      ReporterLog("Zip: %u files left out from '%s' on: an archive holds at most %u entries",
                  entries_over_count_, first_over_count_, limits_.max_entries);
    }
    {
      CMemoryOutputStream out(buffer_);
      const uint64_t directory_offset = out.Tell();
      for (const ZipEntry& entry : written_) WriteCentralHeader(out, entry);
      WriteEndRecord(out, written_.Count(), static_cast<uint32_t>(out.Tell() - directory_offset),
                     static_cast<uint32_t>(directory_offset));
    }
    return std::move(buffer_);
  }

 private:
  bool Fits(uint64_t entry_size) const {
    const uint64_t entry_directory = kCentralHeaderSize + entry_.name_length;
    return offset_ + entry_size + directory_size_ + entry_directory + kEndRecordSize <=
           limits_.max_archive_size;
  }

  const zip_internal::ZipLimits limits_;
  MemoryBuffer buffer_;
  LocalArray<ZipEntry, 10> written_;
  uint64_t directory_size_ = 0;
  ZipEntry entry_{};
  uint64_t offset_ = 0;
  uint64_t pending_ = 0;  // header, name and compressed bytes of the open entry
  bool over_limit_ = false;
  uint32_t entries_over_count_ = 0;
  const char* first_over_count_ = nullptr;
};

// One thread: every entry a single stream deflated straight into the archive, so the archive
// is the only copy of the compressed bytes.
void PackSerially(const FileGroup& group, ArchiveWriter& writer, const std::atomic<bool>* cancel) {
  Deflater deflater;
  FileReader reader;
  OutputBlock buffer;
  BlobInput input(reader, buffer);
  for (const FileBlob& blob : group.blobs) {
    if (IsCanceled(cancel)) return;
    if (!IsPackable(blob) || !writer.Begin(blob)) continue;
    const uint64_t room = deflater.Bound(blob.Size());
    uint8_t* out = writer.Room(room);
    if (!out) {
      writer.Abandon("no memory for its compressed bytes");
      continue;
    }
    uint32_t crc = 0;
    if (const char* failure = deflater.Deflate(blob, input, out, room, cancel, &crc)) {
      if (IsCanceled(cancel)) return;
      writer.Abandon(failure);
      continue;
    }
    writer.Commit(deflater.OutputSize());
    writer.Finish(crc, deflater.IsText());
  }
}

// What one thread deflates at a time: a whole entry (one stream, the bytes one thread would
// write), or one block of an entry of at least two blocks.
struct Piece {
  uint32_t blob;
  uint32_t offset;  // in the blob's bytes
  uint32_t size;
  bool first;  // the entry starts here
  bool last;   // and ends here
};

std::vector<Piece> PlanPieces(const FileGroup& group, uint32_t block_size) {
  std::vector<Piece> pieces;
  for (uint32_t i = 0; i < group.blobs.Count(); ++i) {
    const FileBlob& blob = group.blobs[i];
    if (!IsPackable(blob)) continue;
    const uint64_t size = blob.Size();
    if (size / block_size < 2) {
      pieces.push_back({i, 0, static_cast<uint32_t>(size), true, true});
      continue;
    }
    for (uint64_t offset = 0; offset < size; offset += block_size) {
      const uint64_t piece_size = std::min<uint64_t>(block_size, size - offset);
      pieces.push_back({i, static_cast<uint32_t>(offset), static_cast<uint32_t>(piece_size),
                        offset == 0, offset + piece_size == size});
    }
  }
  return pieces;
}

// Several threads take pieces in order and deflate them side by side; whichever thread
// completes the oldest outstanding piece moves every completed piece at the front into the
// archive, in order. At most two pieces per thread are held outside the archive at a time, so
// memory stays a few blocks per thread above the archive itself.
class ParallelPacker {
 public:
  ParallelPacker(const FileGroup& group, std::vector<Piece> pieces, ArchiveWriter& writer,
                 uint32_t thread_count, const std::atomic<bool>* cancel)
      : group_(group),
        pieces_(std::move(pieces)),
        writer_(writer),
        thread_count_(thread_count),
        cancel_(cancel),
        results_(2 * size_t{thread_count}) {}

  void Run() {
    std::vector<std::thread> helpers;
    helpers.reserve(thread_count_ - 1);
    for (uint32_t i = 1; i < thread_count_; ++i) {
      // Fewer threads only take longer: the pieces wait for whichever threads there are.
      try {
        helpers.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        break;
      }
    }
    Work();
    for (std::thread& helper : helpers) helper.join();
  }

 private:
  struct Result {
    OutputBlock out;
    uint32_t crc = 0;
    const char* failure = nullptr;  // why the entry is left out
    bool is_text = false;
    bool ready = false;
  };

  void Work() {
    Deflater deflater;
    FileReader reader;
    OutputBlock buffer;
    BlobInput input(reader, buffer);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      room_.wait(lock,
                 [this] { return next_ == pieces_.size() || next_ < flushed_ + results_.size(); });
      if (next_ == pieces_.size()) return;
      if (IsCanceled(cancel_)) {
        // No thread takes another piece; what was taken finishes and is dropped with the rest.
        next_ = pieces_.size();
        room_.notify_all();
        return;
      }
      const size_t index = next_++;
      Result& result = results_[index % results_.size()];
      lock.unlock();
      Compress(deflater, input, pieces_[index], result);
      lock.lock();
      result.ready = true;
      FlushReady();
    }
  }

  void Compress(Deflater& deflater, BlobInput& input, const Piece& piece, Result& result) {
    const FileBlob& blob = group_.blobs[piece.blob];
    result.failure = nullptr;
    result.out.size = 0;
    if (piece.first && piece.last) {
      const uint64_t room = deflater.Bound(piece.size);
      result.out.Reserve(room);
      result.failure = deflater.Deflate(blob, input, result.out.data(), room, nullptr, &result.crc);
      result.out.size = deflater.OutputSize();
    } else {
      const uint32_t preceding = std::min(piece.offset, kDictionarySize);
      const uint8_t* read = input.Bytes(blob, piece.offset - preceding, preceding + piece.size);
      if (!read) {
        result.failure = input.failure;
        return;
      }
      const uint8_t* data = read + preceding;
      if (!deflater.DeflateBlock(data, piece.size, preceding, piece.last, result.out)) {
        result.failure = kDeflateFailed;
      }
      result.crc = Crc32Of(data, piece.size);
    }
    // zlib classifies the data by the first deflate block of the stream: the entry's first.
    result.is_text = deflater.IsText();
  }

  // Under the lock.
  void FlushReady() {
    const size_t before = flushed_;
    while (flushed_ < pieces_.size()) {
      Result& result = results_[flushed_ % results_.size()];
      if (!result.ready) break;
      Flush(pieces_[flushed_], result);
      result.ready = false;
      ++flushed_;
    }
    if (flushed_ != before) room_.notify_all();
  }

  void Flush(const Piece& piece, const Result& result) {
    if (piece.first) {
      open_ = writer_.Begin(group_.blobs[piece.blob]);
      failure_ = nullptr;
      crc_ = 0;
      is_text_ = result.is_text;
    }
    if (!open_) return;
    if (!failure_) failure_ = result.failure;
    if (!failure_ && !writer_.Append(result.out.data(), result.out.size)) {
      failure_ = "no memory for its compressed bytes";
    }
    if (!failure_) crc_ = crc32_combine(crc_, result.crc, piece.size);
    if (!piece.last) return;
    if (failure_) {
      writer_.Abandon(failure_);
    } else {
      writer_.Finish(crc_, is_text_);
    }
    open_ = false;
  }

  const FileGroup& group_;
  const std::vector<Piece> pieces_;
  ArchiveWriter& writer_;
  const uint32_t thread_count_;
  const std::atomic<bool>* const cancel_;

  std::mutex mutex_;
  std::condition_variable room_;  // a slot for a new piece came free
  std::vector<Result> results_;   // piece i in slot i mod size
  size_t next_ = 0;               // the next piece to take
  size_t flushed_ = 0;            // pieces moved into the archive

  // The entry being moved into the archive; only the flushing thread uses these.
  bool open_ = false;
  const char* failure_ = nullptr;
  uint32_t crc_ = 0;
  bool is_text_ = false;
};

uint32_t ThreadCountOf(const ZipArchiveOptions& options) {
  if (options.thread_count != 0) return options.thread_count;
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

namespace zip_internal {

MemoryBuffer BuildZipArchive(FileGroup group, const ZipLimits& limits,
                             const ZipArchiveOptions& options) {
  ArchiveWriter writer(uint64_t{group.total_size} + 2048, limits);
  const uint32_t thread_count = ThreadCountOf(options);
  if (thread_count == 1) {
    PackSerially(group, writer, options.cancel);
  } else {
    std::vector<Piece> pieces = PlanPieces(group, std::max(1u, limits.block_size));
    // No more threads than pieces: a thread without a piece would only cost its start.
    const uint32_t useful = static_cast<uint32_t>(std::min<size_t>(thread_count, pieces.size()));
    ParallelPacker(group, std::move(pieces), writer, std::max(1u, useful), options.cancel).Run();
  }
  if (IsCanceled(options.cancel)) return MemoryBuffer();
  return writer.Close();
}

}  // namespace zip_internal

MemoryBuffer BuildZipArchive(FileGroup group, const ZipArchiveOptions& options) {
  return zip_internal::BuildZipArchive(std::move(group), zip_internal::ZipLimits{}, options);
}

}  // namespace tsr
