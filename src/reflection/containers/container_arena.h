#pragma once
// ContainerArena: the memory from which one container read cuts its
// containers, their slot tables and their values: a few large blocks instead of a heap
// block per piece. Each container placed in it holds a count on it, so the
// blocks go back when the last of those containers is gone, whichever
// containers a caller keeps and whichever it drops.
//
// While open (during the read, on the reading thread) blocks are cut from the
// chunks and never freed one by one. Once closed, the arena serves later value
// storage from the GlobalAllocator instead: containers may then be used on
// other threads, and a value cleared and set again must not grow the chunks.
// Those later blocks come from the engine heap.
//
//   RefPtr<ContainerArena> arena = ContainerArena::Create(file_size);
//   {
//     ContainerArenaPlacement placement(arena.Get());
//     container = container_class->CreateContainer(name);  // placed in the arena
//   }
//   arena->Close();

#include <cstdint>

#include "reflection/variables/variable_decl.h"
#include "system/core/ref_count.h"

namespace tsr {

class ContainerArena final : public RefCountObject, public ValueAllocator {
 public:
  // `expected_bytes` sizes the first chunk (an input's size is a fair guess).
  static RefPtr<ContainerArena> Create(uint64_t expected_bytes);

  ContainerArena(const ContainerArena&) = delete;
  ContainerArena& operator=(const ContainerArena&) = delete;

  void* Allocate(uint64_t size, uint32_t alignment) override;
  // A block of the chunks stays until the arena goes; any other block (cut
  // after Close) goes back to the engine heap.
  void Free(void* block) override;
  // The last count frees the chunks.
  void Delete() override;

  bool IsOpen() const { return open_; }
  void Close() { open_ = false; }
  // Whether `block` lies in one of the chunks.
  bool Owns(const void* block) const;
  // Bytes of chunk memory held.
  uint64_t GetReservedBytes() const { return reserved_; }

 private:
  struct Chunk;

  explicit ContainerArena(uint64_t first_chunk_bytes);
  ~ContainerArena() override;
  void* AllocateInNewChunk(uint64_t size, uint32_t alignment);

  Chunk* chunks_ = nullptr;  // newest first
  char* cursor_ = nullptr;
  char* limit_ = nullptr;
  uint64_t next_chunk_bytes_;
  uint64_t reserved_ = 0;
  bool open_ = true;
};

// While it lives, the default container kind of BaseClass::CreateContainer is
// placed in `arena` on this thread (null: the heap, as without a placement).
// Nests; the previous placement comes back at the end of the scope.
class ContainerArenaPlacement {
 public:
  // `values`, when given, is where the placed containers take their values from (a reader told
  // to use a caller's memory); otherwise the arena itself.
  explicit ContainerArenaPlacement(ContainerArena* arena, ValueAllocator* values = nullptr);
  ~ContainerArenaPlacement();
  ContainerArenaPlacement(const ContainerArenaPlacement&) = delete;
  ContainerArenaPlacement& operator=(const ContainerArenaPlacement&) = delete;

  // The arena of the innermost placement of this thread, or null.
  static ContainerArena* Current();
  // The value allocator of the innermost placement: its own, or its arena; null without one.
  static ValueAllocator* CurrentValues();

 private:
  ContainerArena* previous_;
  ValueAllocator* previous_values_;
};

}  // namespace tsr
