#include "system/io/stream.h"

#include <algorithm>
#include <cstring>

namespace tsr {

uint64_t CMemoryOutputStream::Seek(uint64_t position) {
  if (buffer_) buffer_->Seek(position);
  return position;
}

uint64_t CMemoryOutputStream::Tell() const {
  return buffer_ ? buffer_->Position() : 0;
}

uint64_t CMemoryOutputStream::Write(const void* source, uint64_t count) {
  return buffer_ ? buffer_->Write(source, count) : 0;
}

uint64_t CBufferInputStream::Seek(uint64_t position) {
  position_ = position;
  return position;
}

void CBufferInputStream::Close() {
  data_ = nullptr;
  position_ = 0;
  size_ = 0;
}

uint64_t CBufferInputStream::GetRemaining() const {
  // A seek may have put the position past the end; size - position would then wrap.
  if (!data_) return 0;
  return position_ < size_ ? size_ - position_ : 0;
}

uint64_t CBufferInputStream::Read(void* destination, uint64_t count) {
  const uint64_t n = std::min(count, GetRemaining());
  if (n == 0) return 0;
  std::memcpy(destination, data_ + position_, n);
  position_ += n;
  return n;
}

uint64_t CBufferInputStream::Skip(uint64_t count) {
  const uint64_t n = std::min(count, GetRemaining());
  position_ += n;
  return n;
}

const uint8_t* CBufferInputStream::Peek(uint64_t count) const {
  // A position past the end (a seek may leave it there) shows nothing, not even 0 bytes.
  if (data_ == nullptr || position_ > size_ || count > size_ - position_) return nullptr;
  return data_ + position_;
}

}  // namespace tsr
