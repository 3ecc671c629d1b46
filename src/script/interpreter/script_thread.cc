// Script thread records and call frames. Records are taken from the root's free list and never
// freed while the root lives; frames and local blocks live inside the record, so a call
// allocates nothing.
#include <cstdio>
#include <cstring>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/interpreter/frame_plan.h"
#include "script/interpreter/live_temps.h"
#include "script/interpreter/script_thread.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/var_type.h"
#include "script/values/value_cells.h"

namespace tsr {
namespace {

constexpr const char* kThreadSource = "tsr_scriptthread";

// Bytes of one value of a pushed group of the kind; 0 for kinds a group cannot hold.
uint32_t GroupValueBytes(uint32_t kind) {
  switch (kind) {
    case KIND_INT:
    case KIND_FLOAT:
      return 4;
    case KIND_VECTOR:
      return 12;
    case KIND_STRING:
    case KIND_CLASS:
      return 8;
    default:
      return 0;
  }
}

// Gives back the texts of the pushed groups in [begin, end) of the value stack. The walk stops at
// a header it cannot size or a group that would reach past the end: what lies there is not a
// group, and reading on would take garbage for text pointers.
void FreeGroupTexts(ScriptContext* vm, const ScriptThread* thread, uint32_t begin, uint32_t end) {
  if (end > kValueStackBytes) end = kValueStackBytes;
  while (begin + 4 <= end) {
    uint32_t header;
    std::memcpy(&header, thread->valueStack + begin, 4);
    const uint32_t count = header & 0xFFFF;
    const uint32_t kind = header >> 16;
    const uint32_t value_bytes = GroupValueBytes(kind);
    if (value_bytes == 0) return;
    const uint32_t next = begin + 4 + count * value_bytes;
    if (next > end) return;
    if (kind == KIND_STRING) {
      for (uint32_t i = 0; i < count; ++i) {
        char* text;
        std::memcpy(&text, thread->valueStack + begin + 4 + i * 8, 8);
        vm->FreeBlock(text);
      }
    }
    begin = next;
  }
}

// Groups lie below the first frame and, in each frame, after its local block up to the next
// frame; local blocks hold cells, not groups.
void FreeStackTexts(ScriptContext* vm, const ScriptThread* thread) {
  const uint32_t frame_count = thread->frameCount < kMaxScriptFrames ? thread->frameCount : 0;
  uint32_t begin = 0;
  for (uint32_t k = 1; k <= frame_count; ++k) {
    const ScriptFrame& frame = thread->frames[k];
    FreeGroupTexts(vm, thread, begin, frame.stackBase);
    begin = frame.stackBase + frame.localsSize;
  }
  FreeGroupTexts(vm, thread, begin, thread->stackUsed);
}

// An ending thread's frames would otherwise keep their instances alive for good.
void ReleaseFrames(ScriptThread* thread) {
  const uint32_t frame_count = thread->frameCount < kMaxScriptFrames ? thread->frameCount : 0;
  for (uint32_t k = frame_count; k > 0; --k) {
    ScriptFrame& frame = thread->frames[k];
    Instance* instance = frame.instance;
    frame.instance = nullptr;
    frame.function = nullptr;
    thread->frameCount = k - 1;
    ReleaseReference(AsManagedInstance(instance));
  }
}

void RaiseFormatted(ScriptContext* vm, uint32_t code, const char* format, const char* name) {
  char text[256];
  if (std::snprintf(text, sizeof(text), format, name != nullptr ? name : "") < 0) text[0] = '\0';
  vm->Error(text, code);
}

bool IsListed(const ScriptThread* list, const ScriptThread* thread) {
  for (; list != nullptr; list = list->nextFree) {
    if (list == thread) return true;
  }
  return false;
}

}  // namespace

ScriptThread* ScriptContext::AcquireThread(ScriptContext* context,
                                           const ThreadStartOptions& options) {
  ScriptContext& vm = *root;
  ScriptThread* thread = vm.freeThreads;
  if (thread != nullptr) {
    vm.freeThreads = thread->nextFree;
  } else {
    thread = static_cast<ScriptThread*>(
        vm.AllocMemory(sizeof(ScriptThread), 0, kThreadSource, __LINE__));
    if (thread == nullptr) return nullptr;
    thread->stopDepth = 0;
    thread->stopValue = 0;
    std::memset(thread->frames, 0, sizeof(thread->frames));
  }
  thread->nextFree = nullptr;
  thread->listPrevLink = nullptr;
  thread->listNext = nullptr;
  thread->cleared_on_take = 0;
  thread->frameCount = 0;
  thread->stackUsed = 0;
  thread->threadState = THREAD_MAIN + (options.flags & 1u);
  thread->threadContext = context;
  thread->userTag = options.userTag;
  thread->previousThread = vm.currentThread;
  vm.SetCurrentThread(thread);
  return thread;
}

bool ScriptContext::EndThread() {
  ScriptContext& vm = *root;
  ScriptThread* thread = vm.currentThread;
  if (thread == nullptr) return false;
  const bool ends =
      thread->threadState != THREAD_STOPPED_WITH_VALUE && thread->threadState != THREAD_STOPPED;
  if (ends) {
    thread->threadState = THREAD_ENDED;
    ScriptContext* owner = thread->threadContext != nullptr ? thread->threadContext->root : &vm;
    FreeStackTexts(owner, thread);
    // Still current meanwhile: a destructor run by a release pushes its frames above ours.
    ReleaseFrames(thread);
    if (thread->listPrevLink != nullptr) {
      if (thread->listNext != nullptr) thread->listNext->listPrevLink = thread->listPrevLink;
      *thread->listPrevLink = thread->listNext;
      thread->listPrevLink = nullptr;
      thread->listNext = nullptr;
    }
    thread->nextFree = vm.freeThreads;
    vm.freeThreads = thread;
    thread->cleared_on_take = 0;
    thread->threadContext = nullptr;
  }
  vm.SetCurrentThread(thread->previousThread);
  return ends;
}

void ScriptContext::ParkCurrentThread() {
  ScriptContext& vm = *root;
  ScriptThread* thread = vm.currentThread;
  if (thread == nullptr) return;
  // A record on either list already has its link in use: linking it again would close a loop.
  if (IsListed(vm.parkedThreads, thread) || IsListed(vm.freeThreads, thread)) return;
  thread->nextFree = vm.parkedThreads;
  vm.parkedThreads = thread;
}

// Every record goes at teardown: ended ones, parked ones and those still current (a run the VM
// outlived), each once. Texts their stacks still hold go back before the block lists are freed.
void ScriptContext::ReleaseThreads() {
  GenericArray<ScriptThread*> records;
  for (ScriptThread* list : {freeThreads, parkedThreads}) {
    for (ScriptThread* thread = list; thread != nullptr; thread = thread->nextFree) {
      records.Push(thread);
    }
  }
  for (ScriptThread* thread = currentThread; thread != nullptr; thread = thread->previousThread) {
    if (IsListed(freeThreads, thread) || IsListed(parkedThreads, thread)) continue;
    bool seen = false;
    for (ScriptThread* record : records) seen = seen || record == thread;
    if (!seen) records.Push(thread);
  }
  freeThreads = nullptr;
  parkedThreads = nullptr;
  currentThread = nullptr;
  for (ScriptThread* thread : records) {
    if (thread->threadState != THREAD_ENDED) FreeStackTexts(this, thread);
    FreeMemory(thread, kThreadSource);
  }
}

bool ScriptContext::CheckThreadNesting() {
  ScriptContext& vm = *root;
  uint32_t frames = 0;
  uint32_t threads = 0;
  for (const ScriptThread* thread = vm.currentThread; thread != nullptr;
       thread = thread->previousThread) {
    frames += thread->frameCount;
    if (frames + 1 >= kMaxScriptFrames || ++threads >= kMaxScriptFrames) {
      vm.Error("Stack overflow", 2);
      return false;
    }
  }
  return true;
}

ScriptFrame* ScriptContext::PushFrame(ScriptThread* thread, Funct* funct, Instance* instance) {
  ScriptContext& vm = *root;
  if (funct == nullptr) return nullptr;
  if (funct->code == nullptr) {
    funct->ClearResult();
    return nullptr;
  }
  // The layout is written without further bounds checks, so it must fit whatever frameSize
  // claims.
  const uint64_t needed = CurrentFramePlan(funct).neededBytes;
  if (needed + thread->stackUsed >= kValueStackBytes ||
      thread->frameCount + 1 >= kMaxScriptFrames) {
    vm.Error("Stack overflow", 2);
    return nullptr;
  }
  ScriptFrame* frame = &thread->frames[++thread->frameCount];
  frame->instructionPointer = static_cast<const uint32_t*>(funct->code);
  frame->function = funct;
  frame->instance = instance;
  AddReference(AsManagedInstance(instance));
  frame->locals = nullptr;
  frame->liveTemps = 0;
  frame->stackBase = thread->stackUsed;
  frame->localsSize = 0;
  return frame;
}

ScriptFrame* ScriptContext::PrepareMethodCall(ScriptContext* context, ScriptThread* thread,
                                              void* instance_cell, Class* type,
                                              uint32_t function_index) {
  ScriptContext& vm = *root;
  ++vm.callCount;
  Instance* instance = nullptr;
  const GenericArray<Funct*>* table = nullptr;
  const Class* table_class = nullptr;
  if (instance_cell != nullptr) {
    instance = static_cast<Instance*>(CellPointer(instance_cell));
    if (instance == nullptr) {
      vm.Error("NULL pointer to instance", 1);
      return nullptr;
    }
    const Class* own = type != nullptr ? type : instance->GetClass();
    if (own == nullptr) {
      vm.Error("NULL pointer to instance", 1);
      return nullptr;
    }
    table = &own->functions;
    table_class = own;
  } else {
    table = type != nullptr ? &type->functions : &context->functions;
    table_class = type;
  }
  // Indices are 1-based; 0 would read before the table.
  if (function_index == 0 || function_index > table->Count()) {
    if (table_class != nullptr) {
      RaiseFormatted(&vm, 1, "Calling nonexistent function on class '%s'", table_class->name);
    } else {
      vm.Error("Function not linked", 1);
    }
    return nullptr;
  }
  Funct* funct = (*table)[function_index - 1];
  if (funct == nullptr) {
    vm.Error("Function not linked", 1);
    return nullptr;
  }
  return PushFrame(thread, funct, instance);
}

void ScriptContext::PassArguments(ScriptFrame* frame, ScriptThread* thread, void* const* cells,
                                  Variable* const* variables) {
  ScriptContext& vm = *root;
  Funct* funct = frame->function;
  const uint32_t old = thread->stackUsed;
  if (funct == nullptr || funct->variables.IsEmpty() || (funct->functFlags & FUNC_SCRIPT) == 0) {
    frame->locals = vm.currentLocals;
    frame->localsSize = 0;
    return;
  }
  const uint32_t variable_count = funct->variables.Count();
  const uint32_t block_start = (old + 7) & ~7u;
  auto* locals = reinterpret_cast<uint64_t*>(thread->valueStack + block_start);
  thread->stackUsed = block_start + 8 * variable_count;
  std::memset(locals, 0, 8 * uint64_t{variable_count});
  frame->locals = locals;

  const uint32_t param_count =
      funct->paramCount < variable_count ? funct->paramCount : variable_count;
  if (cells != nullptr && CurrentFramePlan(funct).plain) {
    // What AssignVariable and InitStorage would do for these kinds, without their walks.
    if ((funct->functFlags & FUNC_PLAIN_ARGS) != 0) {
      for (uint32_t i = 0; i < param_count; ++i) std::memcpy(&locals[i], cells[i], 8);
    } else {
      for (uint32_t i = 0; i < param_count; ++i) std::memcpy(&locals[i], cells[i], 4);
    }
    frame->localsSize = thread->stackUsed - old;
    vm.currentLocals = locals;
    return;
  }
  if ((funct->functFlags & FUNC_PLAIN_ARGS) != 0) {
    for (uint32_t i = 0; cells != nullptr && i < param_count; ++i) {
      std::memcpy(&locals[i], cells[i], 8);
    }
  } else {
    for (uint32_t i = 0; i < param_count; ++i) {
      const Variable* param = funct->variables[i];
      void* slot = &locals[i];
      // A call without a declaration for the argument reads it as the parameter's type.
      const Variable* source =
          variables != nullptr && variables[i] != nullptr ? variables[i] : param;
      const uint32_t kind = TypeWordKind(param->typeWord);
      if (kind == KIND_VECTOR && (param->flags & VAR_ARRAY_ARG) == 0) {
        CellPointer(slot) = thread->valueStack + thread->stackUsed;
        thread->stackUsed += DeclaredValueSize(param) * param->GetElementCount();
        param->InitStorage(slot);
        source = param;
      } else if ((kind == KIND_STRING && param->GetElementCount() == 0) || cells == nullptr) {
        param->InitStorage(slot);
      }
      // Without argument cells (a call from native code that passes none) the parameters keep
      // their fresh values.
      if (cells != nullptr) vm.AssignVariable(cells[i], source, slot, param);
    }
  }

  for (uint32_t i = param_count; i < variable_count; ++i) {
    const Variable* local = funct->variables[i];
    if ((local->flags & VAR_STATIC) != 0) continue;
    void* slot = &locals[i];
    const uint32_t elements = local->GetElementCount();
    if (local->IsStaticArray() && elements != 0) {
      const uint32_t value_size = DeclaredValueSize(local);
      // Texts and objects are read as pointers: their elements start 8-aligned.
      if (value_size >= 8) thread->stackUsed = (thread->stackUsed + 7) & ~7u;
      CellPointer(slot) = thread->valueStack + thread->stackUsed;
      thread->stackUsed += value_size * elements;
    }
    local->InitStorage(slot);
  }
  frame->localsSize = thread->stackUsed - old;
  vm.currentLocals = locals;
}

ScriptFrame* ScriptContext::LeaveFrame(ScriptThread* thread) {
  ScriptContext& vm = *root;
  if (thread->frameCount == 0) return PopFrame(thread, thread->TopFrame());
  ScriptFrame* frame = thread->TopFrame();
  Funct* funct = frame->function;
  // Clearing the locals and popping the frame can release the last reference of an object,
  // whose destructor runs script on this thread: it uses the temporaries too, and its frames
  // take this frame's record. So the caller's temporaries come back last, from what was read
  // before, and the value stack keeps them until then.
  const uint32_t stack_base = frame->stackBase;
  const uint32_t saved_temps_at = frame->stackBase + frame->localsSize;
  const uint32_t live_temps = frame->liveTemps;
  if (frame->localsSize != 0 && funct != nullptr && (funct->functFlags & FUNC_CLEAR_LOCALS) != 0) {
    for (uint32_t i = 0; i < funct->variables.Count(); ++i) {
      funct->variables[i]->ClearValue(&frame->locals[i]);
    }
  }
  const Variable* result = funct != nullptr ? funct->result : nullptr;
  if (result != nullptr && (result->flags & VAR_NOT_NULL) != 0 &&
      result->value.pointer == nullptr) {
    vm.Error("NULL pointer to instance", 1);
  }
  ScriptFrame* top = PopFrame(thread, frame);
  if (live_temps != 0) RestoreLiveTemps(&vm, thread, saved_temps_at, live_temps);
  thread->stackUsed = stack_base;
  return top;
}

ScriptFrame* ScriptContext::PopFrame(ScriptThread* thread, ScriptFrame* frame) {
  ScriptContext& vm = *root;
  // Without a frame there is nothing to pop; frame 0 is the empty bottom, never one below it.
  if (thread->frameCount == 0) {
    vm.Error("Stack underflow", 1);
    return &thread->frames[0];
  }
  if (frame == nullptr) frame = thread->TopFrame();
  Instance* instance = frame->instance;
  frame->function = nullptr;
  frame->instance = nullptr;
  --thread->frameCount;
  ScriptFrame* top = thread->TopFrame();
  if (thread->frameCount == 0) {
    vm.thisVariable->value.pointer = nullptr;
    vm.currentLocals = nullptr;
  } else {
    vm.thisVariable->value.pointer = top->instance;
    vm.currentLocals = top->locals;
  }
  // Released last: the instance's deletion may run script on this thread again.
  ReleaseReference(AsManagedInstance(instance));
  return top;
}

}  // namespace tsr
