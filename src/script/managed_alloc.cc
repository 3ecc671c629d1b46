#include "script/managed_alloc.h"

#include "script/script_context.h"
#include "system/memory/memory.h"

namespace tsr {
namespace {

// Before each block: where it came from. 16 bytes keep the block 16-byte aligned.
struct alignas(16) ManagedBlockHeader {
  uint32_t from_vm;
};

constexpr const char* kManagedAllocSource = "ManagedAlloc";

}  // namespace

void* ManagedAlloc(uint64_t bytes) {
  const uint64_t total = bytes + sizeof(ManagedBlockHeader);
  ManagedBlockHeader* header;
  if (MainScriptVM) {
    header = static_cast<ManagedBlockHeader*>(
        MainScriptVM->AllocMemory(total, 0, kManagedAllocSource, __LINE__));
    header->from_vm = 1;
  } else {
    header = static_cast<ManagedBlockHeader*>(MemAlloc(total));
    header->from_vm = 0;
  }
  return header + 1;
}

void ManagedFree(void* block) {
  if (block == nullptr) return;
  auto* header = static_cast<ManagedBlockHeader*>(block) - 1;
  // A block from a VM that is gone goes to the engine heap, which backs the VM's default
  // allocator.
  if (header->from_vm != 0 && MainScriptVM) {
    MainScriptVM->FreeMemory(header, kManagedAllocSource);
  } else {
    MemFree(header);
  }
}

}  // namespace tsr
