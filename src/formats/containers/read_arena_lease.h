#pragma once
// Gives one read an arena: the adapter places the containers it makes in it
// until the read ends, and the arena is closed then. The containers keep the
// arena alive through their counts; the lease holds its own only for the read.

#include <cstdint>

#include "system/core/ref_count.h"

namespace tsr {

class ContainerArena;
class ContainerSerializeInputAdapter;

class ReadArenaLease {
 public:
  ReadArenaLease(ContainerSerializeInputAdapter* adapter, uint64_t input_bytes);
  ~ReadArenaLease();
  ReadArenaLease(const ReadArenaLease&) = delete;
  ReadArenaLease& operator=(const ReadArenaLease&) = delete;

 private:
  ContainerSerializeInputAdapter* adapter_;
  ContainerArena* previous_;
  RefPtr<ContainerArena> arena_;
};

}  // namespace tsr
