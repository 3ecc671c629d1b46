#pragma once
// A file object over bytes held in memory, for code that reads or writes a FileSystemFile.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "system/io/file_system.h"

namespace tsr::test {

// A file held in memory. `capacity` caps what writes may add (a full disk).
class MemoryFile final : public FileSystemFile {
 public:
  explicit MemoryFile(std::vector<uint8_t> bytes = {}, uint32_t capacity = UINT32_MAX)
      : bytes_(std::move(bytes)), capacity_(capacity) {}

  uint32_t Read(void* destination, uint32_t count) override {
    const uint32_t n = std::min<uint32_t>(count, Size() - std::min(position_, Size()));
    if (n > 0) std::memcpy(destination, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }
  uint32_t Write(const void* source, uint32_t count) override {
    const uint32_t n = std::min<uint32_t>(count, capacity_ - std::min(position_, capacity_));
    if (position_ + n > bytes_.size()) bytes_.resize(position_ + n);
    if (n > 0) std::memcpy(bytes_.data() + position_, source, n);
    position_ += n;
    return n;
  }
  uint32_t Position() override { return position_; }
  uint32_t Size() override { return static_cast<uint32_t>(bytes_.size()); }
  bool Seek(uint32_t offset, uint32_t origin) override {
    if (origin != kFileSeekFromStart) return false;
    position_ = offset;
    return true;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t position_ = 0;
  uint32_t capacity_;
};

}  // namespace tsr::test
