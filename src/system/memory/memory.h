#pragma once
// The engine heap: counted blocks over the process heap, with optional heap
// validation and out-of-memory handling that lets a failing allocation retry.
// Callers do not test results for null: an allocation that keeps failing for
// more than 5 seconds ends the process.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tsr {

void* MemAlloc(uint64_t size);
// Frees a block of MemAlloc or MemRealloc; null does nothing.
void MemFree(void* block);
// A null block allocates; size 0 frees and answers null. On failure the given
// block stays valid; a failure that lasts 5 seconds ends the process too.
void* MemRealloc(void* block, uint64_t size);
// `alignment` is a power of two from 4 to 512; smaller ones are served as 4,
// larger or uneven ones get null.
void* MemAllocAligned(uint64_t size, uint32_t alignment);
void MemFreeAligned(void* block);

// The process heap's allocation calls, keeping the block and byte counters.
void* HeapAllocCounted(uint64_t size);
bool HeapFreeCounted(void* block);
void* HeapReallocCounted(void* block, uint64_t size);

// Blocks held through the counted calls, and the heap's sizes of them.
int64_t GetHeapBlockCount();
int64_t GetHeapByteCount();
// The same figures under the names the script API knows.
int64_t GetAllocationCount();
int64_t GetAllocatedBytes();

struct MemoryStats {
  // The small-block allocator's figures.
  uint64_t small_block_bytes_in_use;
  uint64_t small_block_free_bytes;
  uint64_t small_block_blocks_in_use;
  uint64_t small_block_pages;
  int64_t heap_block_count;
  int64_t heap_byte_count;
  // Kept outside this library; zero here.
  int64_t further_count_1;
  int64_t further_count_2;
};
void GetMemoryStats(MemoryStats* stats);

// While enabled, every allocation call first validates the process heap.
void EnableHeapValidation();
void DisableHeapValidation();
bool ValidateHeap();

// Kinds of memory an out-of-memory report is about.
enum OutOfMemoryKind : uint32_t {
  kOutOfMemoryGeneral = 1,
  kOutOfMemoryVideo = 2,
  kOutOfMemoryPhysical = 4,
};

// Logs a memory report and asks everything that holds memory to give some
// back. True when the caller shall retry; false only at nesting depth 100.
bool HandleOutOfMemory(const char* file, int32_t line, uint32_t kind, uint64_t size);

// The exit status of a process that ran out of memory.
constexpr int kOutOfMemoryExitStatus = 3;
// Records "Out of memory" in the crash information and ends the process at once.
[[noreturn]] void FatalOutOfMemory();

// Counters the renderer keeps, printed by the out-of-memory report.
struct RenderStatistics {
  std::atomic<int64_t> total_indices;
  std::atomic<int64_t> total_vertices;
  std::atomic<int64_t> total_constant_buffer_bytes;
  std::atomic<int64_t> object_indices;
  std::atomic<int64_t> render_targets;
  std::atomic<int64_t> pure_uav_bytes;
  std::atomic<int64_t> object_vertices;
  std::atomic<int64_t> system_textures;
  std::atomic<int64_t> vram_textures;
  std::atomic<int64_t> entity_data;
  std::atomic<int64_t> particles;
  // Kept by the renderer but not reported.
  std::atomic<int64_t> unreported_1;
  std::atomic<int64_t> unreported_2;
};
RenderStatistics& GetRenderStatistics();

}  // namespace tsr
