#pragma once
// Descriptors whose memory comes from the GlobalAllocator instead of the
// engine heap. The class's own operator delete makes every deleting
// destructor, and a construction that throws, give the block back to the
// GlobalAllocator:
//
//   class FooClass : public GlobalAllocatorDescriptor<BaseClass> {
//     TSR_TYPED_ITEM(FooClass, BaseClass);
//     ...
//   };

#include <cstddef>
#include <cstdint>
#include <new>

#include "system/memory/small_block_allocator.h"

namespace tsr {

template <class Base>
class GlobalAllocatorDescriptor : public Base {
 public:
  using Base::Base;

  // Throws, as the engine heap's operator new does, when the allocator has no
  // block of that size; the registrators turn that into a null descriptor.
  static void* operator new(size_t size) {
    void* block = size <= ISmallBlockAllocator::kMaxBlockSize
                      ? GlobalAllocator->Alloc(static_cast<uint32_t>(size))
                      : nullptr;
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }
  static void operator delete(void* block) {
    if (block != nullptr) GlobalAllocator->Free(block);
  }
};

}  // namespace tsr
