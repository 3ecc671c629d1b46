/*
 * Replaces the global operator new and delete with malloc and free, counting calls for each
 * thread. The count rises before the allocation is tried, so failed calls count too.
 */
#include "audio/counted_new.h"

#include <cstdlib>
#include <new>

namespace {

// Constant-initialised: no thread-local set-up runs inside operator new.
thread_local int64_t t_new_calls = 0;

void* Allocate(std::size_t size) {
  ++t_new_calls;
  // malloc(0) may return null, which would look like a failure, so an empty request takes one
  // byte.
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  ++t_new_calls;
  const auto align = static_cast<std::size_t>(alignment);
  void* block = nullptr;
  // posix_memalign refuses alignments below a pointer's size, so smaller ones are raised: with
  // 8-byte pointers, 4 becomes 8.
  if (posix_memalign(&block, align < sizeof(void*) ? sizeof(void*) : align, size == 0 ? 1 : size) ==
      0) {
    return block;
  }
  throw std::bad_alloc();
}

}  // namespace

namespace tsr::test {

int64_t NewCallsOnThisThread() {
  return t_new_calls;
}

}  // namespace tsr::test

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
// Counted as well, but failure comes back as null: a throw out of a noexcept function would end
// the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++t_new_calls;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  ++t_new_calls;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment);
}
// Blocks from malloc and posix_memalign are both released by free, so all delete forms are alike
// and ignore size and alignment.
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  std::free(block);
}
