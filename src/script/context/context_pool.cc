#include "script/context/context_pool.h"

#include <algorithm>
#include <cstring>

#include "system/memory/memory.h"

namespace tsr {
namespace {

constexpr uint32_t kAlignment = 8;
// Room the first block always has: the empty text, padded to the alignment.
constexpr uint64_t kMinBlockBytes = 16;
// Chunks added after the first block are never smaller, so a pool made with a tiny first block
// does not end up with a long list for Contains to walk.
constexpr uint64_t kMinChunkBytes = 4096;

uint64_t AlignUp(uint64_t value, uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

bool InRange(const void* pointer, const char* start, const char* end) {
  const auto address = reinterpret_cast<uintptr_t>(pointer);
  return address >= reinterpret_cast<uintptr_t>(start) &&
         address < reinterpret_cast<uintptr_t>(end);
}

}  // namespace

ContextPool::ContextPool(uint32_t block_bytes) {
  const uint64_t first_bytes = AlignUp(std::max<uint64_t>(block_bytes, kMinBlockBytes), kAlignment);
  start_ = static_cast<char*>(MemAlloc(first_bytes));
  end_ = start_ + first_bytes;
  // The first byte is the pool's empty text; allocations start at the next aligned address.
  std::memset(start_, 0, kAlignment);
  next_ = start_ + kAlignment;
  limit_ = end_;
  chunk_bytes_ = std::max(first_bytes, kMinChunkBytes);
}

ContextPool::~ContextPool() {
  for (const Chunk& chunk : chunks_) MemFree(chunk.start);
  MemFree(start_);
}

bool ContextPool::Contains(const void* pointer) const {
  if (InRange(pointer, start_, end_)) return true;
  for (const Chunk& chunk : chunks_) {
    if (InRange(pointer, chunk.start, chunk.end)) return true;
  }
  return false;
}

const char* ContextPool::FindText(const char* text) const {
  if (text == nullptr) return nullptr;
  if (text[0] == '\0') return GetEmptyText();
  const uint32_t slot = texts_.Find(text);
  return slot == texts_.Capacity() ? nullptr : texts_.EntryAt(slot).key;
}

const char* ContextPool::AddText(const char* text) {
  if (text == nullptr) return nullptr;
  if (const char* pooled = FindText(text)) return pooled;
  const uint64_t bytes = std::strlen(text) + 1;
  char* copy = Take(bytes, 1);
  std::memcpy(copy, text, bytes);
  texts_.Insert(copy, 0);
  return copy;
}

void* ContextPool::Allocate(uint32_t bytes) {
  // Every allocation gets its own address, even an empty one.
  const uint64_t size = AlignUp(std::max<uint64_t>(bytes, 1), kAlignment);
  char* storage = Take(size, kAlignment);
  std::memset(storage, 0, size);
  return storage;
}

char* ContextPool::Take(uint64_t bytes, uint32_t alignment) {
  // A request larger than a chunk gets one of its own; the newest chunk keeps its free room.
  if (bytes > chunk_bytes_) return AddChunk(bytes);
  const uintptr_t aligned = AlignUp(reinterpret_cast<uintptr_t>(next_), alignment);
  if (aligned + bytes > reinterpret_cast<uintptr_t>(limit_)) {
    next_ = AddChunk(chunk_bytes_);
    limit_ = next_ + chunk_bytes_;
    char* storage = next_;
    next_ += bytes;
    return storage;
  }
  char* storage = next_ + (aligned - reinterpret_cast<uintptr_t>(next_));
  next_ = storage + bytes;
  return storage;
}

char* ContextPool::AddChunk(uint64_t bytes) {
  char* start = static_cast<char*>(MemAlloc(bytes));
  chunks_.Push(Chunk{start, start + bytes});
  return start;
}

}  // namespace tsr
