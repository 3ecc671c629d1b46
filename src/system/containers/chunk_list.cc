/*
 * Hands out raw memory by advancing an offset through the current chunk. Records are not freed
 * singly; Reset lets later ones overwrite them, and the destructor frees the chunks.
 */
#include "system/containers/chunk_list.h"

#include "system/memory/memory.h"

namespace tsr {

namespace {
constexpr uint64_t AlignUp8(uint64_t offset) {
  return (offset + 7) & ~uint64_t{7};
}
}  // namespace

ChunkList::~ChunkList() {
  for (uint8_t* chunk : chunks_) MemFree(chunk);
}

void* ChunkList::Allocate(uint32_t size) {
  if (size > chunk_size_) return nullptr;
  // With used_ at 13, an 8-byte record starts at 16 and leaves used_ at 24.
  uint64_t offset = AlignUp8(used_);
  if (!HasChunk() || offset + size > chunk_size_) {
    NextChunk();
    offset = 0;
  }
  used_ = static_cast<uint32_t>(offset + size);
  return chunks_[current_] + offset;
}

void ChunkList::NextChunk() {
  current_ = HasChunk() ? current_ + 1 : 0;
  if (current_ == chunks_.Count()) {
    chunks_.Push(static_cast<uint8_t*>(MemAlloc(chunk_size_)));
  }
  used_ = 0;
}

void ChunkList::Reset() {
  current_ = chunks_.IsEmpty() ? kNoChunk : 0;
  used_ = 0;
}

}  // namespace tsr
