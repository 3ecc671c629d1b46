#pragma once
// ChunkedColumn: a growable array whose elements never move when it grows.
// Entities hand out references to their transforms and origin; a vector would
// move them on the next allocation, which can come from any handler.

#include <cstdint>
#include <memory>
#include <vector>

namespace tsr {

template <class T>
class ChunkedColumn {
 public:
  static constexpr uint32_t kChunkBits = 10;
  static constexpr uint32_t kChunkSize = 1u << kChunkBits;

  T& operator[](uint32_t i) { return chunks_[i >> kChunkBits][i & (kChunkSize - 1)]; }
  const T& operator[](uint32_t i) const { return chunks_[i >> kChunkBits][i & (kChunkSize - 1)]; }
  uint32_t size() const { return size_; }

  void push_back(const T& value) {
    if ((size_ >> kChunkBits) == chunks_.size())
      chunks_.push_back(std::make_unique<T[]>(kChunkSize));
    (*this)[size_++] = value;
  }
  // Drops the elements from `count` on; the chunks stay for reuse.
  void shrink_to(uint32_t count) {
    if (count < size_) size_ = count;
  }

 private:
  std::vector<std::unique_ptr<T[]>> chunks_;
  uint32_t size_ = 0;
};

}  // namespace tsr
