#pragma once
// What a call of a script function needs to know of its declarations to lay out its frame: the
// value-stack bytes it may take, and whether its arguments and locals are plain enough to be set
// up by copying and zeroing alone. Worked out once per function instead of on every call, and
// again whenever the code or the declarations it was made from change.

#include <atomic>
#include <cstdint>

#include "script/types/script_types.h"

namespace tsr {

struct FramePlan {
  // What the plan was made from.
  const void* code = nullptr;
  Variable* const* variables = nullptr;
  uint32_t variableCount = 0;
  uint32_t functFlags = 0;
  uint32_t frameSize = 0;
  uint8_t paramCount = 0;
  uint32_t generation = 0;
  bool made = false;

  // The most value-stack bytes the frame takes: its layout or the declared frame size.
  uint64_t neededBytes = 0;
  // Every parameter takes its argument as a 4-byte copy and every local starts as zero bytes in
  // its own cell: the frame is set up by a clear and the copies, without the general rules.
  bool plain = false;
  // Some parameter refuses a null object.
  bool checksNullArguments = false;
};

// Counts declarations made in this process: a function whose variable list took a new
// declaration in place of an old one has the same list and count, so its plan checks this too.
inline std::atomic<uint32_t> g_declarationGeneration{0};

inline void NoteNewDeclaration() {
  g_declarationGeneration.fetch_add(1, std::memory_order_relaxed);
}

// The size of one value of the variable's type (0 when it has none).
uint32_t DeclaredValueSize(const Variable* variable);

// Remakes `plan` from the function as it is now (CurrentFramePlan in funct.h checks first).
const FramePlan& RefreshFramePlan(const Funct* funct, FramePlan* plan);

}  // namespace tsr
