#include "formats/containers/read_arena_lease.h"

#include "formats/containers/container_input_adapter.h"
#include "reflection/containers/container_arena.h"

namespace tsr {

// The containers of a file take several times its size in memory.
constexpr uint64_t kArenaBytesPerInputByte = 2;

ReadArenaLease::ReadArenaLease(ContainerSerializeInputAdapter* adapter, uint64_t input_bytes)
    : adapter_(adapter),
      previous_(adapter->GetArena()),
      arena_(ContainerArena::Create(input_bytes * kArenaBytesPerInputByte)) {
  adapter_->SetArena(arena_.Get());
}

ReadArenaLease::~ReadArenaLease() {
  adapter_->SetArena(previous_);
  arena_->Close();
}

}  // namespace tsr
