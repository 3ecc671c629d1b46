#pragma once
// GrowableAllocator: hands out consecutive aligned ranges of one caller-given block. Nothing is
// freed one by one: the block goes as a whole. A request that does not fit is refused (null),
// so a block sized too small shows as a failed copy rather than as writes past its end.

#include <cstddef>
#include <cstdint>

#include "system/containers/array_policies.h"

namespace tsr {

class GrowableAllocator : public BlockAllocator {
 public:
  GrowableAllocator(void* base, size_t size) : base_(static_cast<uint8_t*>(base)), size_(size) {}

  void* Allocate(uint64_t size, uint32_t alignment) override {
    const size_t align = alignment == 0 ? 1 : alignment;
    const size_t start = (used_ + align - 1) / align * align;
    if (start > size_ || size > size_ - start) return nullptr;
    used_ = start + static_cast<size_t>(size);
    return base_ + start;
  }
  void Free(void* /*block*/) override {}

  size_t GetUsed() const { return used_; }

 private:
  uint8_t* base_;
  size_t size_;
  size_t used_ = 0;
};

// Frees nothing: destroys values in place inside a block that is freed as a whole.
class InPlaceAllocator : public BlockAllocator {
 public:
  void* Allocate(uint64_t /*size*/, uint32_t /*alignment*/) override { return nullptr; }
  void Free(void* /*block*/) override {}
};

}  // namespace tsr
