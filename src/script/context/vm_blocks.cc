// VM blocks: the storage of script texts that are not pooled constants. Each block has an 8-byte
// header whose first 32 bits hold its capacity; freed blocks wait on 16 size-class lists of the
// root (capacity / 16, at most 15), so the interpreter's constant text churn rarely reaches the
// heap. Blocks are not split: a list is searched first fit.
//
// Blocks that fit the engine's small-block allocator come from there (its per-thread caches are
// several times faster than the counted heap); larger ones go through the context's AllocMemory
// and FreeMemory. The capacity tells which, so a block goes back where it came from.
#include <cstring>

#include "script/context/script_context.h"
#include "system/memory/small_block_allocator.h"

namespace tsr {

namespace {

constexpr const char* kMemoryTag = "tsr_scriptcontext";
constexpr uint32_t kHeaderBytes = 8;
constexpr uint32_t kMinCapacity = 8;
// Most free blocks kept per size class; classes 14 and 15 always go back to the heap.
constexpr uint32_t kFreeLimits[16] = {32, 32, 64, 24, 16, 12, 8, 8, 8, 6, 5, 4, 4, 4, 0, 0};

uint32_t SizeClass(uint32_t length) {
  return length < 240 ? length / 16 : 15;
}

bool IsSmallBlock(uint32_t capacity) {
  return capacity + kHeaderBytes <= ISmallBlockAllocator::kMaxBlockSize;
}

uint32_t& Capacity(char* block) {
  return *reinterpret_cast<uint32_t*>(block - kHeaderBytes);
}

char*& NextFree(char* block) {
  return *reinterpret_cast<char**>(block);
}

}  // namespace

char* ScriptContext::TakeFreeBlock(uint32_t length) {
  ScriptContext& vm = *root;
  const uint32_t size_class = SizeClass(length);
  for (char** link = &vm.freeLists[size_class]; *link != nullptr; link = &NextFree(*link)) {
    char* block = *link;
    if (Capacity(block) >= length) {
      *link = NextFree(block);
      --vm.freeCounts[size_class];
      return block;
    }
  }
  const uint32_t capacity = length > kMinCapacity ? length : kMinCapacity;
  const uint64_t bytes = uint64_t{capacity} + kHeaderBytes;
  auto* memory = static_cast<char*>(IsSmallBlock(capacity)
                                        ? GlobalAllocator->Alloc(static_cast<uint32_t>(bytes))
                                        : vm.AllocMemory(bytes, 0, kMemoryTag, 0));
  std::memset(memory, 0, kHeaderBytes);
  char* block = memory + kHeaderBytes;
  Capacity(block) = capacity;
  return block;
}

char* ScriptContext::AllocBlock(uint32_t length, const char* source) {
  char* block = TakeFreeBlock(length);
  if (source != nullptr) std::memcpy(block, source, length);
  return block;
}

void ScriptContext::FreeBlock(char* text) {
  ScriptContext& vm = *root;
  if (text == nullptr || text == vm.emptyString || FindOwningStringPool(text) != nullptr) return;
  const uint32_t capacity = Capacity(text);
  const uint32_t size_class = capacity / 16 < 15 ? capacity / 16 : 15;
  if (vm.freeCounts[size_class] < kFreeLimits[size_class]) {
    NextFree(text) = vm.freeLists[size_class];
    vm.freeLists[size_class] = text;
    ++vm.freeCounts[size_class];
    return;
  }
  vm.ReleaseBlockMemory(text - kHeaderBytes);
}

void ScriptContext::ReleaseBlockMemory(char* memory) {
  if (IsSmallBlock(*reinterpret_cast<uint32_t*>(memory))) {
    GlobalAllocator->Free(memory);
  } else {
    FreeMemory(memory, kMemoryTag);
  }
}

void ScriptContext::ConcatStrings(const char* first, const char* second, void* destination) {
  if (first == nullptr) first = "";
  if (second == nullptr) second = "";
  const size_t first_length = std::strlen(first);
  const size_t second_length = std::strlen(second);
  const auto needed = static_cast<uint32_t>(first_length + second_length + 1);

  char* current = CellText(destination);
  const bool pooled =
      current == nullptr || current == root->emptyString || FindOwningStringPool(current);
  char* block = current;
  char* to_free = nullptr;
  if (pooled) {
    block = TakeFreeBlock(needed);
  } else if (current == first || current == second || Capacity(current) < needed) {
    // The old block may be a source: copy first, free after.
    block = TakeFreeBlock(needed);
    to_free = current;
  }
  std::memmove(block, first, first_length);
  std::memmove(block + first_length, second, second_length);
  block[first_length + second_length] = '\0';
  CellText(destination) = block;
  if (to_free != nullptr) FreeBlock(to_free);
}

}  // namespace tsr
