#pragma once
// ChunkList: records carved at 8-byte aligned offsets from fixed-size chunks of the engine
// heap. When a record no longer fits, the list moves to the next chunk, taking a new one only
// when every chunk taken so far is in use; Reset makes all of them reusable.

#include <cstdint>

#include "system/containers/generic_array.h"

namespace tsr {

class ChunkList {
 public:
  explicit ChunkList(uint32_t chunk_size) : chunk_size_(chunk_size) {}
  ChunkList(const ChunkList&) = delete;
  ChunkList& operator=(const ChunkList&) = delete;
  ~ChunkList();

  // `size` bytes at the next 8-byte aligned offset of the current chunk (moving on when they do
  // not fit); null when a record is larger than a chunk.
  void* Allocate(uint32_t size);

  // Moves to the next chunk, taking a new one when all are in use; the new chunk is unused.
  void NextChunk();

  // Back to the first chunk; every chunk is kept for reuse.
  void Reset();

  uint32_t ChunkSize() const { return chunk_size_; }
  uint32_t Used() const { return used_; }
  uint32_t Current() const { return current_; }
  uint32_t Allocated() const { return chunks_.Count(); }
  uint8_t* CurrentChunk() const { return HasChunk() ? chunks_[current_] : nullptr; }

 private:
  static constexpr uint32_t kNoChunk = UINT32_MAX;

  bool HasChunk() const { return current_ != kNoChunk; }

  GenericArray<uint8_t*> chunks_;
  uint32_t used_ = 0;
  uint32_t current_ = kNoChunk;
  uint32_t chunk_size_;
};

}  // namespace tsr
