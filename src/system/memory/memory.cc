/*
 * Serves engine allocations from the process heap while two atomic counters follow the blocks and
 * the bytes the heap reports for them. When the heap refuses, MemAlloc and MemRealloc loop:
 * HandleOutOfMemory logs a report and asks the other holders of memory to release some, then the
 * call tries again. The loop ends with a block, with null when the handler refuses, or with the
 * end of the process once the time limit has passed. Aligned blocks are cut from ordinary ones,
 * with the way back stored in the byte before them, so they must go back through MemFreeAligned.
 */
#include "system/memory/memory.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include "platform/process/process_heap.h"
#include "system/info/system_info.h"
#include "system/log/log.h"
#include "system/memory/crash_info_arena.h"
#include "system/memory/flushable_object.h"
#include "system/memory/small_block_allocator.h"
#include "system/resources/resource_manager.h"
#include "system/threads/main_thread.h"
#include "system/time/timer.h"

namespace tsr {
namespace {

// Where the out-of-memory report says the failing call was made.
constexpr const char* kSourceFile = "src/system/memory.cc";
constexpr int32_t kMemAllocLine = 545;
constexpr int32_t kMemReallocLine = 628;

constexpr double kGiveUpAfterMs = 5000.0;
constexpr int32_t kRefusedDepth = 100;

std::atomic<int64_t> g_heap_bytes{0};
std::atomic<int64_t> g_heap_blocks{0};
std::atomic<int64_t> g_further_count_1{0};
std::atomic<int64_t> g_further_count_2{0};
std::atomic<bool> g_validate{false};
std::atomic<int32_t> g_handler_depth{0};
RenderStatistics g_render_statistics;

void ValidateIfEnabled() {
  if (g_validate.load(std::memory_order_relaxed)) ValidateHeap();
}

// `blocks` is 1 or -1 and also gives the sign of the bytes: freeing a block the heap sizes at 64
// adds -64 and -1. The block must still be live, since its size is asked from the heap.
void CountBlock(const void* block, int64_t blocks) {
  int64_t bytes = static_cast<int64_t>(platform::HeapSize(block));
  g_heap_bytes.fetch_add(blocks * bytes, std::memory_order_relaxed);
  g_heap_blocks.fetch_add(blocks, std::memory_order_relaxed);
}

// Lowers the handler depth on every way out.
class HandlerDepth {
 public:
  // fetch_add returns the old value, so the first handler gets depth 1. The counter is shared by
  // all threads, and each handler keeps the depth it saw on entry.
  HandlerDepth() : depth_(g_handler_depth.fetch_add(1) + 1) {}
  ~HandlerDepth() { g_handler_depth.fetch_sub(1); }
  int32_t depth() const { return depth_; }

 private:
  int32_t depth_;
};

void LogFreeSystemMemory() {
  MemoryUsage usage;
  GetMemoryUsage(&usage);
  // Three quarters of physical memory, less what the counted heap already holds. With 16 GB
  // installed and 5 GB counted this gives 7 GB; if the system has only 3 GB available, the report
  // shows 3 GB.
  int64_t usable = static_cast<int64_t>(GetSystemMemoryInfo().total_physical / 4 * 3) -
                   g_heap_bytes.load(std::memory_order_relaxed);
  // Capped before the cast, so that a huge unsigned figure cannot turn negative and win the
  // minimum below.
  int64_t available = static_cast<int64_t>(
      std::min<uint64_t>(usage.available_physical, std::numeric_limits<int64_t>::max()));
  int64_t free = std::max<int64_t>(std::min(usable, available), 0);
  LogPrintf(ERROR, MEMORY, "  Free sysMem    %8zd Kbytes\n", static_cast<ssize_t>(free / 1024));
}

void LogRenderStatistics() {
  struct Line {
    const char* format;
    const std::atomic<int64_t>& counter;
  };
  const RenderStatistics& stats = g_render_statistics;
  // Each format must take exactly one int, because the compiler's format check is switched off at
  // the call that prints them.
  const Line lines[] = {
      {"  TotalIndices   %8d Kbytes\n", stats.total_indices},
      {"  TotalVertices  %8d Kbytes\n", stats.total_vertices},
      {"  TotalCBBytes   %8d Kbytes\n", stats.total_constant_buffer_bytes},
      {"  ObjectIndices  %8d Kbytes\n", stats.object_indices},
      {"  RenderTargets  %8d Kbytes\n", stats.render_targets},
      {"  UAV(pure)      %8d Kbytes\n", stats.pure_uav_bytes},
      {"  ObjectVertices %8d Kbytes\n", stats.object_vertices},
      {"  SysTextures    %8d Kbytes\n", stats.system_textures},
      {"  VRAMTextures   %8d Kbytes\n", stats.vram_textures},
      {"  EntityData     %8d Kbytes\n", stats.entity_data},
      {"  Particles      %8d Kbytes\n", stats.particles},
  };
  for (const Line& line : lines) {
    int kilobytes = static_cast<int>(line.counter.load(std::memory_order_relaxed) / 1024);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    LogPrintf(ERROR, MEMORY, line.format, kilobytes);
#pragma GCC diagnostic pop
  }
}

void AskResourceManager(uint64_t size) {
  ResourceManager* manager = GetResourceManager();
  if (manager == nullptr) return;
  int64_t freed = manager->ReleaseUnused(-1);
  // The second request names the full size, not the remainder: if 60 of 100 bytes came back, it
  // still asks for 100.
  if (freed < static_cast<int64_t>(size))
    freed += manager->ReleaseMemory(static_cast<int64_t>(size));
  // Nothing came back: give other threads a moment to free something.
  if (freed == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace

void* HeapAllocCounted(uint64_t size) {
  void* block = platform::HeapAlloc(size);
  if (block != nullptr) CountBlock(block, 1);
  return block;
}

bool HeapFreeCounted(void* block) {
  if (block == nullptr) return true;
  // Counted before the free, as the heap cannot be asked for the size afterwards.
  CountBlock(block, -1);
  platform::HeapFree(block);
  return true;
}

void* HeapReallocCounted(void* block, uint64_t size) {
  if (size == 0) {
    HeapFreeCounted(block);
    return nullptr;
  }
  if (block == nullptr) return HeapAllocCounted(size);
  // Read before the resize, which may release the old block. Only the difference is added and the
  // block count stays, since one block replaces another. A failed resize changes neither counter.
  int64_t old_bytes = static_cast<int64_t>(platform::HeapSize(block));
  void* resized = platform::HeapReAlloc(block, size);
  if (resized != nullptr) {
    int64_t new_bytes = static_cast<int64_t>(platform::HeapSize(resized));
    g_heap_bytes.fetch_add(new_bytes - old_bytes, std::memory_order_relaxed);
  }
  return resized;
}

void* MemAlloc(uint64_t size) {
  ValidateIfEnabled();
  if (void* block = HeapAllocCounted(size)) return block;
  // The clock is read only once the heap has failed: the success path stays
  // free of it.
  const double start = GetElapsedTime(1000);
  for (;;) {
    // The limit is tested between rounds, so a slow handler can carry the call past five seconds
    // before it ends the process.
    if (GetElapsedTime(1000) - start > kGiveUpAfterMs) FatalOutOfMemory();
    if (!HandleOutOfMemory(kSourceFile, kMemAllocLine, kOutOfMemoryGeneral, size)) return nullptr;
    if (void* block = HeapAllocCounted(size)) return block;
  }
}

void MemFree(void* block) {
  if (block == nullptr) return;
  ValidateIfEnabled();
  HeapFreeCounted(block);
}

void* MemRealloc(void* block, uint64_t size) {
  // Handed over before validating, because MemAlloc validates the heap itself.
  if (block == nullptr) return MemAlloc(size);
  ValidateIfEnabled();
  if (size == 0) {
    HeapFreeCounted(block);
    return nullptr;
  }
  // With size 0 already dealt with, null can only mean failure here, and the old block is still
  // intact for the retries below.
  if (void* resized = HeapReallocCounted(block, size)) return resized;
  // Like MemAlloc, a failure that lasts gives up rather than retrying forever.
  const double start = GetElapsedTime(1000);
  for (;;) {
    if (GetElapsedTime(1000) - start > kGiveUpAfterMs) FatalOutOfMemory();
    if (!HandleOutOfMemory(kSourceFile, kMemReallocLine, kOutOfMemoryGeneral, size)) {
      return nullptr;
    }
    if (void* resized = HeapReallocCounted(block, size)) return resized;
  }
}

void* MemAllocAligned(uint64_t size, uint32_t alignment) {
  // The offset back to the heap block is kept in one byte, in units of 4.
  alignment = std::max<uint32_t>(alignment, 4);
  // The largest offset equals the alignment, and 512 / 4 = 128 still fits in the byte. The second
  // test rejects values with more than one bit set, such as 24.
  if (alignment > 512 || (alignment & (alignment - 1)) != 0) return nullptr;
  // A size the heap cannot hold stays one; it must not wrap to a small block.
  uint64_t padded =
      size + alignment < size ? std::numeric_limits<uint64_t>::max() : size + alignment;
  auto* start = static_cast<uint8_t*>(MemAlloc(padded));
  if (start == nullptr) return nullptr;
  // Adding the full alignment before rounding down always moves the result past the start, so the
  // byte before it belongs to this block even when the start was already aligned. For a start of
  // 0x1010 and alignment 64 the result is 0x1040, 48 bytes on, and the stored byte is 12.
  uintptr_t aligned = (reinterpret_cast<uintptr_t>(start) + alignment) & ~uintptr_t{alignment - 1};
  auto* result = reinterpret_cast<uint8_t*>(aligned);
  result[-1] = static_cast<uint8_t>((result - start) / 4);
  return result;
}

void MemFreeAligned(void* block) {
  if (block == nullptr) return;
  auto* aligned = static_cast<uint8_t*>(block);
  // Undoes the step in MemAllocAligned: a stored 12 leads 48 bytes back to the heap block. A
  // pointer from plain MemAlloc has no such byte and must not come here.
  uint8_t* start = aligned - 4 * aligned[-1];
  ValidateIfEnabled();
  HeapFreeCounted(start);
}

int64_t GetHeapBlockCount() {
  return g_heap_blocks.load();
}
int64_t GetHeapByteCount() {
  return g_heap_bytes.load();
}
int64_t GetAllocationCount() {
  return GetHeapBlockCount();
}
int64_t GetAllocatedBytes() {
  return GetHeapByteCount();
}

void GetMemoryStats(MemoryStats* stats) {
  *stats = MemoryStats{};
  SmallBlockStats small{};
  GlobalAllocator->GetStats(&small);
  stats->small_block_bytes_in_use = small.bytes_in_use;
  stats->small_block_free_bytes = small.free_bytes;
  stats->small_block_blocks_in_use = small.blocks_in_use;
  stats->small_block_pages = small.pages;
  // Each counter is loaded on its own, so the figures may not match one another exactly while
  // other threads allocate.
  stats->heap_block_count = GetHeapBlockCount();
  stats->heap_byte_count = GetHeapByteCount();
  stats->further_count_1 = g_further_count_1.load();
  stats->further_count_2 = g_further_count_2.load();
}

void EnableHeapValidation() {
  g_validate.store(true, std::memory_order_relaxed);
}
void DisableHeapValidation() {
  g_validate.store(false, std::memory_order_relaxed);
}
bool ValidateHeap() {
  return platform::HeapValidate();
}

bool HandleOutOfMemory(const char* file, int32_t line, uint32_t kind, uint64_t size) {
  // Declared ahead of the refusal test, so that the early return lowers the depth as well. An
  // allocation that fails inside the handler comes back here one level deeper, and the limit ends
  // that recursion.
  HandlerDepth depth;
  // At or beyond the limit: other threads' handlers may count in the depth too.
  if (depth.depth() >= kRefusedDepth) return false;

  LogPrintf(ERROR, MEMORY, "%s(%d) Out of memory when requested %zd Type: %s %s %s\n", file, line,
            static_cast<ssize_t>(size), (kind & kOutOfMemoryGeneral) ? "General" : "",
            (kind & kOutOfMemoryVideo) ? "Video" : "",
            (kind & kOutOfMemoryPhysical) ? "Physical" : "");
  // `kind` is a set of bits, so one report can name several kinds, but only the general one prints
  // the free system memory.
  if (kind & kOutOfMemoryGeneral) LogFreeSystemMemory();
  LogRenderStatistics();

  AskResourceManager(size);
  if (GlobalAllocator != nullptr) GlobalAllocator->Trim();
  // Flushable objects belong to the main thread.
  if (IsMainThread()) FlushableObject::FlushAll(static_cast<uint32_t>(depth.depth() - 1));
  // True even when nothing was given back; the time limit in the callers is what stops fruitless
  // retries.
  return true;
}

void FatalOutOfMemory() {
  // Stored without a NUL, so a reader of the field has to go by its length.
  GetCrashInfoArena().SetText(CrashInfoArena::kFatalMessageField, "Out of memory", false);
  // _exit runs no exit handlers or static destructors, which could need memory themselves.
  _exit(kOutOfMemoryExitStatus);
}

RenderStatistics& GetRenderStatistics() {
  return g_render_statistics;
}

}  // namespace tsr
