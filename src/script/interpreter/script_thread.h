#pragma once
// Script threads are records, not native threads: a stack of call frames and a value stack on
// which local blocks and pushed value groups lie in call order. The root hands them out, keeps
// the current one (a stack through previousThread) and lists ended and stopped ones. Records are
// never freed while the root lives, so a script call or thread start allocates nothing.

#include <cstdint>

#include "script/types/script_types.h"

namespace tsr {

inline constexpr uint32_t kMaxScriptFrames = 128;  // frame 0 is never pushed
inline constexpr uint32_t kValueStackBytes = 81920;
inline constexpr uint32_t kMaxDirectArgSlots = 16;

enum ScriptThreadState : uint32_t {
  THREAD_MAIN = 1,
  THREAD_STARTED = 2,
  THREAD_STOPPED_WITH_VALUE = 3,
  THREAD_STOPPED = 4,
  THREAD_ENDED = 5,
};

struct ScriptFrame {
  // Word 0 of the instruction the frame is at (stored around calls, stops and frame changes).
  const uint32_t* instructionPointer;
  Funct* function;
  // Held with one reference while the frame lives when it is managed.
  Instance* instance;
  uint32_t liveTemps;
  uint32_t stackBase;
  // One 8-byte cell per variable of the function.
  uint64_t* locals;
  uint32_t localsSize;

  uint32_t GetCodeOffset() const;
  int32_t GetLineIndex() const;
};

// What AcquireThread starts: bit 0 of `flags` = a started (not main) thread.
struct ThreadStartOptions {
  uint8_t flags;
  uint64_t userTag;
};

struct ScriptThread {
  uint64_t userTag;
  uint64_t cleared_on_take;
  ScriptThread* listNext;
  ScriptThread** listPrevLink;
  ScriptThread* previousThread;
  ScriptThread* nextFree;
  uint32_t stopDepth;
  int32_t stopValue;
  uint32_t threadState;
  ScriptContext* threadContext;
  uint32_t frameCount;
  uint32_t stackUsed;
  ScriptFrame frames[kMaxScriptFrames];
  alignas(8) uint8_t valueStack[kValueStackBytes];

  ScriptFrame* TopFrame() { return &frames[frameCount]; }
};

// The instance the innermost frame of the thread runs on: the caller of a native method; null
// without a frame or in a static function.
inline Instance* InnermostFrameInstance(const ScriptThread* thread) {
  return thread != nullptr && thread->frameCount > 0 ? thread->frames[thread->frameCount].instance
                                                     : nullptr;
}

}  // namespace tsr
