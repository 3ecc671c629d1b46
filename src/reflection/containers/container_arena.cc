/*
 * Cuts aligned blocks off the current chunk by moving a cursor, and starts a new chunk when a
 * request does not fit. Closing changes where Allocate gets its memory, so Free tells the two
 * sources apart by testing whether the block lies in a chunk. A thread-local placement names the
 * arena and the value allocator for containers created inside its scope.
 */
#include "reflection/containers/container_arena.h"

#include <algorithm>
#include <utility>

#include "system/memory/memory.h"

namespace tsr {
namespace {

constexpr uint64_t kMinChunkBytes = 4 * 1024;
constexpr uint64_t kMaxChunkBytes = 4 * 1024 * 1024;

thread_local ContainerArena* t_placement = nullptr;
thread_local ValueAllocator* t_placement_values = nullptr;

// Needs a power of two; 0 counts as 1. Address 0x1003 at alignment 8 becomes 0x100A, and clearing
// the low three bits gives 0x1008.
uintptr_t AlignUp(uintptr_t address, uint32_t alignment) {
  const uintptr_t mask = static_cast<uintptr_t>(std::max<uint32_t>(alignment, 1)) - 1;
  return (address + mask) & ~mask;
}

}  // namespace

struct ContainerArena::Chunk {
  Chunk* next;
  uint64_t bytes;  // usable bytes after the header
  char* Begin() { return reinterpret_cast<char*>(this + 1); }
};

RefPtr<ContainerArena> ContainerArena::Create(uint64_t expected_bytes) {
  const uint64_t first = std::clamp(expected_bytes, kMinChunkBytes, kMaxChunkBytes);
  return RefPtr<ContainerArena>(new ContainerArena(first));
}

ContainerArena::ContainerArena(uint64_t first_chunk_bytes) : next_chunk_bytes_(first_chunk_bytes) {}

ContainerArena::~ContainerArena() {
  while (Chunk* chunk = chunks_) {
    chunks_ = chunk->next;
    MemFree(chunk);
  }
}

void ContainerArena::Delete() {
  delete this;
}

void* ContainerArena::Allocate(uint64_t size, uint32_t alignment) {
  if (!open_) return MemAllocAligned(size, std::max<uint32_t>(alignment, 8));
  char* start = reinterpret_cast<char*>(AlignUp(reinterpret_cast<uintptr_t>(cursor_), alignment));
  // Alignment can push the start past the limit; without the comparison the negative difference
  // would turn into a huge unsigned size.
  if (cursor_ != nullptr && start <= limit_ && size <= static_cast<uint64_t>(limit_ - start)) {
    cursor_ = start + size;
    return start;
  }
  return AllocateInNewChunk(size, alignment);
}

void* ContainerArena::AllocateInNewChunk(uint64_t size, uint32_t alignment) {
  // The added alignment covers the shift of the start. With 4096 planned, a request of 10000 bytes
  // at alignment 16 gets a chunk of 10016, and the next planned size is still 8192.
  const uint64_t bytes = std::max(next_chunk_bytes_, size + alignment);
  next_chunk_bytes_ = std::min(next_chunk_bytes_ * 2, kMaxChunkBytes);
  auto* chunk = static_cast<Chunk*>(MemAlloc(sizeof(Chunk) + bytes));
  if (chunk == nullptr) return nullptr;
  chunk->next = chunks_;
  chunk->bytes = bytes;
  chunks_ = chunk;
  reserved_ += bytes;
  char* start =
      reinterpret_cast<char*>(AlignUp(reinterpret_cast<uintptr_t>(chunk->Begin()), alignment));
  cursor_ = start + size;
  limit_ = chunk->Begin() + bytes;
  return start;
}

bool ContainerArena::Owns(const void* block) const {
  const char* address = static_cast<const char*>(block);
  for (Chunk* chunk = chunks_; chunk != nullptr; chunk = chunk->next) {
    if (address >= chunk->Begin() && address < chunk->Begin() + chunk->bytes) return true;
  }
  return false;
}

void ContainerArena::Free(void* block) {
  if (block == nullptr || open_ || Owns(block)) return;
  MemFreeAligned(block);
}

// Keeps the previous pointers for the destructor, so placements on one thread must end in reverse
// order of creation. The pointers are raw: arena and values must outlive the scope.
ContainerArenaPlacement::ContainerArenaPlacement(ContainerArena* arena, ValueAllocator* values)
    : previous_(std::exchange(t_placement, arena)),
      previous_values_(std::exchange(t_placement_values, values != nullptr ? values : arena)) {}

ContainerArenaPlacement::~ContainerArenaPlacement() {
  t_placement = previous_;
  t_placement_values = previous_values_;
}

ContainerArena* ContainerArenaPlacement::Current() {
  return t_placement;
}

ValueAllocator* ContainerArenaPlacement::CurrentValues() {
  return t_placement_values;
}

}  // namespace tsr
