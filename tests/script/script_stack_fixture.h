#pragma once
// A running script thread whose frames stand at known source lines, for tests of what the VM
// tells about its call stack.
//
//   ScriptModule m;
//   ScriptStackFixture stack(m);
//   stack.PushScript("Update", 42);   // outermost
//   stack.PushNative("Print");        // innermost

#include <cstdint>

#include "script/context/script_context.h"
#include "script/interpreter/debug_info.h"
#include "script/interpreter/script_thread.h"
#include "script/types/funct.h"
#include "support/script/script_module.h"

namespace tsr::test {

class ScriptStackFixture {
 public:
  static constexpr const char* kFileName = "game/player.c";

  explicit ScriptStackFixture(ScriptModule& m) : m_(m) {
    code_ = static_cast<uint32_t*>(m.module()->pool.Allocate(kCodeWords * 4));
    code_offset_ =
        static_cast<uint32_t>(reinterpret_cast<const char*>(code_) - m.module()->pool.GetStart());
    auto* info = new DebugInfo;
    info->fileNames.Push(kFileName);
    m.module()->debugInfo = info;
    thread_ = m.root()->AcquireThread(m.module(), ThreadStartOptions{0, 0});
  }
  ~ScriptStackFixture() {
    while (thread_->frameCount > 0) m_.root()->PopFrame(thread_, thread_->TopFrame());
    m_.root()->EndThread();
  }
  ScriptStackFixture(const ScriptStackFixture&) = delete;
  ScriptStackFixture& operator=(const ScriptStackFixture&) = delete;

  // A script function's frame standing at an instruction the line tables map to `line`.
  void PushScript(const char* name, uint16_t line) {
    ++next_word_;
    m_.module()->debugInfo->lines.Push(LineEntry{code_offset_ + next_word_ * 4, line, 0});
    Push(name, FUNC_SCRIPT, code_ + next_word_);
  }
  // A script function's frame at code before the first line entry: no source line.
  void PushScriptWithoutLine(const char* name) { Push(name, FUNC_SCRIPT, code_); }
  // A native's frame, placed where the last script frame stands: a line table would map it, but
  // a native has no code in the module.
  void PushNative(const char* name) { Push(name, FUNC_NATIVE, code_ + next_word_); }

  ScriptThread* thread() const { return thread_; }

 private:
  static constexpr uint32_t kCodeWords = 64;

  void Push(const char* name, uint32_t flags, const uint32_t* position) {
    Funct* funct = m_.AddFunction(name, flags, const_cast<uint32_t*>(code_));
    ScriptFrame* frame = m_.root()->PushFrame(thread_, funct, nullptr);
    frame->instructionPointer = position;
  }

  ScriptModule& m_;
  uint32_t* code_ = nullptr;
  uint32_t code_offset_ = 0;
  uint32_t next_word_ = 0;
  ScriptThread* thread_ = nullptr;
};

}  // namespace tsr::test
