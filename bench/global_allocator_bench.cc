// The small-block allocator against the C library's malloc/free, on blocks of
// 8 to 640 bytes, from one and from two threads.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "system/memory/small_block_allocator.h"

namespace {

struct GlobalAllocatorPolicy {
  static void* Alloc(uint32_t size) { return tsr::GlobalAllocator->Alloc(size); }
  static void Free(void* block) { tsr::GlobalAllocator->Free(block); }
};

struct MallocPolicy {
  static void* Alloc(uint32_t size) { return std::malloc(size); }
  static void Free(void* block) { std::free(block); }
};

constexpr size_t kSizeCount = 4096;  // a power of two, for the index mask
constexpr size_t kBatch = 256;

// Sizes 8..640 in a fixed random order, the same for every run.
const std::vector<uint32_t>& Sizes() {
  static const std::vector<uint32_t> sizes = [] {
    std::vector<uint32_t> result;
    std::mt19937 random(42);
    for (size_t i = 0; i < kSizeCount; ++i) result.push_back(8 + random() % 633);
    return result;
  }();
  return sizes;
}

// One block allocated and freed at once: the cached fast path.
template <typename Policy>
void BM_AllocFree(benchmark::State& state) {
  const std::vector<uint32_t>& sizes = Sizes();
  size_t next = static_cast<size_t>(state.thread_index()) * 1000;
  for (auto _ : state) {
    void* block = Policy::Alloc(sizes[next++ & (kSizeCount - 1)]);
    benchmark::DoNotOptimize(block);
    *static_cast<char*>(block) = 1;
    Policy::Free(block);
  }
  state.SetItemsProcessed(state.iterations());
}

// 256 blocks of mixed sizes held together, then freed in another order.
template <typename Policy>
void BM_AllocFreeBatch(benchmark::State& state) {
  const std::vector<uint32_t>& sizes = Sizes();
  std::vector<void*> blocks(kBatch);
  size_t next = static_cast<size_t>(state.thread_index()) * 1000;
  for (auto _ : state) {
    for (void*& block : blocks) {
      block = Policy::Alloc(sizes[next++ & (kSizeCount - 1)]);
      *static_cast<char*>(block) = 1;
    }
    // Odd positions first, then even ones: frees interleave with the pages.
    for (size_t i = 1; i < kBatch; i += 2) Policy::Free(blocks[i]);
    for (size_t i = 0; i < kBatch; i += 2) Policy::Free(blocks[i]);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK_TEMPLATE(BM_AllocFree, GlobalAllocatorPolicy)->Threads(1)->Threads(2)->UseRealTime();
BENCHMARK_TEMPLATE(BM_AllocFree, MallocPolicy)->Threads(1)->Threads(2)->UseRealTime();
BENCHMARK_TEMPLATE(BM_AllocFreeBatch, GlobalAllocatorPolicy)->Threads(1)->Threads(2)->UseRealTime();
BENCHMARK_TEMPLATE(BM_AllocFreeBatch, MallocPolicy)->Threads(1)->Threads(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
