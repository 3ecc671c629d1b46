// The text of the script call stack: the current instance, the innermost function and each script
// frame with its source line. Exception reports build it while the VM may be short of memory, so
// the text is put together in one process-wide buffer instead of on the heap.

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/interpreter/debug_info.h"
#include "script/interpreter/script_thread.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"

namespace tsr {
namespace {

constexpr uint32_t kCallStackTextSize = 32768;
constexpr uint32_t kDescribeBufferSize = 4096;

// Process-wide and unguarded: the VM lock serialises the callers.
char g_call_stack_text[kCallStackTextSize];

class CallStackText {
 public:
  CallStackText() { g_call_stack_text[0] = '\0'; }

  void Appendf(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (length_ + 1 >= kCallStackTextSize) return;
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(g_call_stack_text + length_, kCallStackTextSize - length_,
                                       format, arguments);
    va_end(arguments);
    if (written <= 0) return;
    length_ += static_cast<uint32_t>(written);
    if (length_ >= kCallStackTextSize) length_ = kCallStackTextSize - 1;
  }
  uint32_t Length() const { return length_; }

 private:
  uint32_t length_ = 0;
};

// "file:line Function name" when the function's module maps the frame's position to a line.
void AppendFrame(CallStackText& text, const ScriptFrame& frame) {
  const Funct* funct = frame.function;
  const DebugInfo* info = funct->context != nullptr ? funct->context->debugInfo : nullptr;
  const char* file_name = nullptr;
  int32_t line = 0;
  if (info != nullptr && info->GetSourceLine(frame.GetCodeOffset(), &file_name, &line) &&
      file_name != nullptr) {
    text.Appendf("\n%s:%d Function %s", file_name, line, funct->name);
  } else {
    text.Appendf("\nFunction %s, No debug info", funct->name);
  }
}

}  // namespace

uint32_t ScriptContext::FormatCallStack(char* destination, uint32_t capacity) {
  const ScriptThread* thread = root->currentThread;
  if (thread == nullptr) return 0;
  if (thread->frameCount == 0) {
    if (capacity > 0) destination[0] = '\0';
    return 0;
  }
  CallStackText text;

  if (auto* instance = static_cast<Instance*>(root->thisVariable->value.pointer)) {
    const Class* type = instance->GetClass();
    text.Appendf("\nClass:      '%s'", type != nullptr ? type->name : "");
    char description[kDescribeBufferSize] = {};
    if (root->DescribeInstance(instance, description)) {
      description[kDescribeBufferSize - 1] = '\0';
      text.Appendf("%s", description);
    }
  }

  uint32_t top = thread->frameCount;
  if (const Funct* innermost = thread->frames[top].function) {
    text.Appendf("\nFunction: '%s'", innermost->name);
    // A native of the argument-record form is named above; its frame has no script position.
    if ((innermost->functFlags & FUNC_NATIVE) != 0) --top;
  }
  if (top > 0) {
    text.Appendf("\nStack trace:");
    for (uint32_t k = top; k > 0; --k) {
      const ScriptFrame& frame = thread->frames[k];
      if (frame.function != nullptr && (frame.function->functFlags & FUNC_SCRIPT) != 0) {
        AppendFrame(text, frame);
      }
    }
  }

  if (capacity == 0) return 0;
  const uint32_t count = text.Length() < capacity ? text.Length() : capacity - 1;
  std::memcpy(destination, g_call_stack_text, count);
  destination[count] = '\0';
  return count;
}

}  // namespace tsr
