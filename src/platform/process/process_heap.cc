#include "platform/process/process_heap.h"

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace tsr::platform {
namespace {

std::atomic<HeapFailureHook> g_failure_hook{nullptr};

bool InjectedFailure(uint64_t size) {
  HeapFailureHook hook = g_failure_hook.load(std::memory_order_acquire);
  return hook != nullptr && hook(size);
}

// The C library refuses such sizes anyway; refusing them here keeps the size
// from being narrowed on its way to malloc.
bool TooLarge(uint64_t size) {
  return size > static_cast<uint64_t>(PTRDIFF_MAX);
}

}  // namespace

void* HeapAlloc(uint64_t size) {
  if (InjectedFailure(size) || TooLarge(size)) return nullptr;
  return std::malloc(static_cast<size_t>(size));
}

void HeapFree(void* block) {
  std::free(block);
}

void* HeapReAlloc(void* block, uint64_t size) {
  if (InjectedFailure(size) || TooLarge(size)) return nullptr;
  // realloc frees the block for size 0; the process heap keeps an empty block.
  return std::realloc(block, size == 0 ? 1 : static_cast<size_t>(size));
}

uint64_t HeapSize(const void* block) {
  return malloc_usable_size(const_cast<void*>(block));
}

bool HeapValidate() {
  return true;
}

void SetHeapFailureHookForTesting(HeapFailureHook hook) {
  g_failure_hook.store(hook, std::memory_order_release);
}

}  // namespace tsr::platform
