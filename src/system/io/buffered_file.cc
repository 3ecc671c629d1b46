/*
 * Moves bytes between a file object and one 64 KB buffer, and holds the paths taken when the
 * inline ones in the header cannot finish inside that buffer. Reads go through Fill, which
 * compacts the unread bytes and tops them up from the file; writes gather from the front and leave
 * through Flush. Both directions use the same storage, so a caller must flush its writes before
 * Reset or they are lost.
 */
#include "system/io/buffered_file.h"

#include <algorithm>

namespace tsr {

void BufferedFile::Reset(FileSystemFile* file, bool writable) {
  file_ = file;
  writable_ = writable;
  write_failed_ = false;
  fill_ = 0;
  bytes_left_ = 0;
  // Without a file nothing is buffered: a closed reader or writer holds no buffer.
  if (file_ == nullptr) {
    buffer_.reset();
  } else if (buffer_ == nullptr) {
    buffer_ = std::make_unique<char[]>(kCapacity);
  }
  next_ = end_ = buffer_.get();
  if (file_ != nullptr) {
    const uint32_t size = file_->Size();
    const uint32_t position = file_->Position();
    bytes_left_ = position < size ? size - position : 0;
  }
  UpdateWriteReady();
}

// Unread bytes move to the front so that the rest of the buffer is room for the file's next bytes.
// `count` must not exceed kCapacity: a full buffer leaves no room to read into.
bool BufferedFile::Fill(uint32_t count) {
  if (file_ == nullptr || count > bytes_left_) return false;
  const uint32_t kept = Buffered();
  std::memmove(buffer_.get(), next_, kept);
  next_ = buffer_.get();
  end_ = next_ + kept;
  while (Buffered() < count) {
    const auto room = static_cast<uint32_t>(buffer_.get() + kCapacity - end_);
    const uint32_t got = file_->Read(const_cast<char*>(end_), room);
    if (got == 0) {
      // The file ended before its size said: nothing more can be read.
      next_ = end_ = buffer_.get();
      bytes_left_ = 0;
      return false;
    }
    end_ += got;
  }
  // Bytes past the size the file had when it was set are not ours to read.
  if (Buffered() > bytes_left_) end_ = next_ + bytes_left_;
  return true;
}

const char* BufferedFile::ReadSpanSlow(uint32_t count) {
  if (count > kCapacity || !Fill(count)) return nullptr;
  const char* span = next_;
  Consume(count);
  return span;
}

bool BufferedFile::ReadSlow(void* destination, uint32_t count) {
  if (file_ == nullptr || count > bytes_left_) return false;
  if (count <= kCapacity) {
    const char* span = ReadSpanSlow(count);
    if (span == nullptr) return false;
    std::memcpy(destination, span, count);
    return true;
  }
  // A read larger than the buffer goes through it in pieces: 150000 bytes are taken as 65536,
  // 65536 and 18928.
  auto* out = static_cast<char*>(destination);
  while (count > 0) {
    const uint32_t take = std::min(count, kCapacity);
    const char* span = ReadSpanSlow(take);
    if (span == nullptr) return false;
    std::memcpy(out, span, take);
    out += take;
    count -= take;
  }
  return true;
}

bool BufferedFile::WriteSlow(const void* source, uint32_t count) {
  if (!CanWriteNow()) return false;
  if (!writable_) return true;
  if (fill_ + uint64_t{count} > kCapacity && !Flush()) return false;
  // The buffer is empty here, since anything gathered made the sum exceed kCapacity and was
  // flushed above. Writing straight to the file therefore keeps the byte order.
  if (count >= kCapacity) {
    write_failed_ = file_->Write(source, count) != count;
    UpdateWriteReady();
    return !write_failed_;
  }
  std::memcpy(buffer_.get() + fill_, source, count);
  fill_ += count;
  return true;
}

// `width` must be between 1 and kCapacity. With 100 bytes of room and a width of 12, 8 elements
// (96 bytes) are copied and the next round flushes.
bool BufferedFile::WriteRun(const void* source, uint32_t count, uint32_t width) {
  if (!CanWriteNow()) return false;
  if (!writable_) return true;
  const auto* bytes = static_cast<const char*>(source);
  while (count > 0) {
    // Whole elements only: one element's Write flushes first when it would not fit.
    uint32_t elements = (kCapacity - fill_) / width;
    if (elements == 0) {
      if (!Flush()) return false;
      continue;
    }
    if (elements > count) elements = count;
    std::memcpy(buffer_.get() + fill_, bytes, uint64_t{elements} * width);
    fill_ += elements * width;
    bytes += uint64_t{elements} * width;
    count -= elements;
  }
  return true;
}

bool BufferedFile::Flush() {
  if (file_ == nullptr || !writable_ || fill_ == 0) return !write_failed_;
  if (!write_failed_ && file_->Write(buffer_.get(), fill_) != fill_) write_failed_ = true;
  // The bytes are dropped even after a failed write, so they are not offered to the file a second
  // time.
  fill_ = 0;
  UpdateWriteReady();
  return !write_failed_;
}

}  // namespace tsr
