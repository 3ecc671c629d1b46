#include "script/instances/managed_alloc.h"

#include "script/context/script_context.h"
#include "system/memory/memory.h"

namespace tsr {
namespace {

// Before each block: where it came from (the serial number of the VM, 0 for the engine heap).
// 16 bytes keep the block 16-byte aligned.
struct alignas(16) ManagedBlockHeader {
  uint64_t vm_serial;
};

constexpr const char* kManagedAllocSource = "ManagedAlloc";

}  // namespace

void* ManagedAlloc(uint64_t bytes) {
  const uint64_t total = bytes + sizeof(ManagedBlockHeader);
  ManagedBlockHeader* header;
  if (MainScriptVM) {
    header = static_cast<ManagedBlockHeader*>(
        MainScriptVM->AllocMemory(total, 0, kManagedAllocSource, __LINE__));
    header->vm_serial = MainScriptVM->serialNumber;
  } else {
    header = static_cast<ManagedBlockHeader*>(MemAlloc(total));
    header->vm_serial = 0;
  }
  return header + 1;
}

void ManagedFree(void* block) {
  if (block == nullptr) return;
  auto* header = static_cast<ManagedBlockHeader*>(block) - 1;
  // Only the VM that gave the block takes it back; a block from a VM that is gone (even when
  // another one took its place) goes to the engine heap, which backs the VM's default allocator.
  if (header->vm_serial != 0 && MainScriptVM && MainScriptVM->serialNumber == header->vm_serial) {
    MainScriptVM->FreeMemory(header, kManagedAllocSource);
  } else {
    MemFree(header);
  }
}

}  // namespace tsr
