#pragma once
// ContextPool: the memory of one script context (its constant texts, variable records and
// static-array storage), freed with the context. The pool starts as one contiguous block, so
// "is this pointer a pooled constant" is a range test; when the block is full further chunks
// are added and the pool stops being contiguous, after which Contains decides.
//
// Constant texts are stored once: FindText and AddText give the same copy for equal texts.

#include <cstdint>

#include "system/containers/generic_array.h"
#include "system/containers/string_hash_map.h"

namespace tsr {

class ContextPool {
 public:
  static constexpr uint32_t kDefaultBlockBytes = 64 * 1024;

  explicit ContextPool(uint32_t block_bytes = kDefaultBlockBytes);
  ~ContextPool();
  ContextPool(const ContextPool&) = delete;
  ContextPool& operator=(const ContextPool&) = delete;

  bool IsContiguous() const { return chunks_.IsEmpty(); }
  // The first block's range; the start is also the base of code offsets.
  const char* GetStart() const { return start_; }
  const char* GetEnd() const { return end_; }
  bool Contains(const void* pointer) const;

  // The pool's copy of the text, or null.
  const char* FindText(const char* text) const;
  // The pool's copy, added when absent.
  const char* AddText(const char* text);
  const char* GetEmptyText() const { return start_; }

  // Zeroed storage, 8-byte aligned, living as long as the pool.
  void* Allocate(uint32_t bytes);

 private:
  struct Chunk {
    char* start;
    char* end;
  };

  // Room for `bytes` at `alignment` in the newest block, adding a chunk when it is full.
  char* Take(uint64_t bytes, uint32_t alignment);
  char* AddChunk(uint64_t bytes);

  char* start_;
  char* end_;
  char* next_;  // free room of the newest block or chunk
  char* limit_;
  GenericArray<Chunk> chunks_;
  StringKeyHashMap<uint32_t> texts_;  // pooled copy -> unused
  uint64_t chunk_bytes_;              // size of the chunks added after the first block
};

}  // namespace tsr
