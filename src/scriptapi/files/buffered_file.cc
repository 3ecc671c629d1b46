/*
 * Serves small reads and lines from one block while the wrapped file's own position stays at the
 * block's end. Reads move an offset through the block and fetch the next one once it is used up. A
 * write first drops the block, so that the file stands where the reader is.
 */
#include "scriptapi/files/buffered_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tsr::API {

BufferedFile::BufferedFile(std::unique_ptr<FileSystemFile> file)
    : file_(std::move(file)), block_(std::make_unique<char[]>(kBlock)) {
  // An appending file starts at its end.
  start_ = file_->Position();
}

void BufferedFile::Drop() {
  // Unread bytes mean the file is ahead: with start_ 0, length_ 65536 and offset_ 10 it goes back
  // to 10.
  if (offset_ != length_) file_->Seek(start_ + offset_, kFileSeekFromStart);
  start_ += offset_;
  length_ = 0;
  offset_ = 0;
}

uint32_t BufferedFile::Read(void* destination, uint32_t count) {
  auto* out = static_cast<char*>(destination);
  uint32_t done = 0;
  while (done < count) {
    if (offset_ == length_) {
      start_ += length_;
      length_ = 0;
      offset_ = 0;
      // Large reads go straight into the caller's memory.
      if (count - done >= kBlock) {
        const uint32_t read = file_->Read(out + done, count - done);
        start_ += read;
        done += read;
        // One direct read ends the call, full or short; the block stays empty and start_ matches
        // the file's position.
        break;
      }
      length_ = file_->Read(block_.get(), kBlock);
      if (length_ == 0) break;
    }
    const uint32_t n = std::min(count - done, length_ - offset_);
    std::memcpy(out + done, block_.get() + offset_, n);
    offset_ += n;
    done += n;
  }
  return done;
}

bool BufferedFile::Refill() {
  if (offset_ != length_) return true;
  start_ += length_;
  offset_ = 0;
  length_ = file_->Read(block_.get(), kBlock);
  return length_ != 0;
}

// The buffer needs max_count + 1 bytes, for the terminator. The line feed is kept in the result.
char* BufferedFile::ReadLine(char* buffer, uint32_t max_count) {
  buffer[0] = '\0';
  uint32_t done = 0;
  while (done < max_count && Refill()) {
    const char* from = block_.get() + offset_;
    const uint32_t n = std::min(max_count - done, length_ - offset_);
    const auto* line_feed = static_cast<const char*>(std::memchr(from, '\n', n));
    const uint32_t take = line_feed != nullptr ? static_cast<uint32_t>(line_feed - from) + 1 : n;
    std::memcpy(buffer + done, from, take);
    offset_ += take;
    done += take;
    if (line_feed != nullptr) break;
  }
  buffer[done] = '\0';
  return done != 0 ? buffer : nullptr;
}

uint32_t BufferedFile::Write(const void* source, uint32_t count) {
  Drop();
  const uint32_t written = file_->Write(source, count);
  // Appending writes land at the end whatever the position was.
  start_ = file_->Position();
  // The write may have lengthened the file.
  size_known_ = false;
  return written;
}

uint32_t BufferedFile::Size() {
  if (!size_known_) {
    size_ = file_->Size();
    size_known_ = true;
  }
  return size_;
}

bool BufferedFile::Seek(uint32_t offset, uint32_t origin) {
  if (origin != kFileSeekFromStart) return false;
  // The lower bound is tested first so the subtraction cannot wrap. The block's end counts as
  // inside: the next read then fetches the following block.
  if (offset >= start_ && offset - start_ <= length_) {
    offset_ = offset - start_;
    return true;
  }
  if (!file_->Seek(offset, kFileSeekFromStart)) return false;
  start_ = offset;
  length_ = 0;
  offset_ = 0;
  return true;
}

}  // namespace tsr::API
