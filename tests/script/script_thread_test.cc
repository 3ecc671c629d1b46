// Script thread records and call frames: taking and ending threads, the frame and value-stack
// limits, local blocks, the references frames hold, and the texts an ending thread gives back.

#include "script/interpreter/script_thread.h"

#include <gtest/gtest.h>

#include <cstring>

#include "exception_hook.h"
#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/interpreter/live_temps.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "support/script/script_module.h"

namespace tsr {
namespace {

using test::ExceptionHook;
using test::ScriptModule;

class ScriptThreadTest : public ::testing::Test {
 protected:
  ScriptContext* root() const { return m_.root(); }

  ScriptThread* Acquire(uint8_t flags = 0, uint64_t tag = 0) {
    return root()->AcquireThread(m_.module(), ThreadStartOptions{flags, tag});
  }
  // A script function with a body (one word of code in the module's pool).
  Funct* ScriptFunction(const char* name, uint32_t frame_size = 0) {
    Funct* funct = m_.AddFunction(name, FUNC_SCRIPT, m_.module()->pool.Allocate(8));
    funct->frameSize = frame_size;
    return funct;
  }
  Variable* AddLocal(Funct* funct, VarType* type, uint32_t flags = 0, uint32_t count = 1) {
    Variable* local = m_.module()->NewVariable(type, flags, count, false, "local");
    funct->variables.Push(local);
    return local;
  }
  // Pushes a value group {count, kind} with the given 4-byte words or 8-byte values.
  static void PushGroup(ScriptThread* thread, uint32_t count, uint32_t kind, const void* values,
                        uint32_t value_bytes) {
    const uint32_t header = count | (kind << 16);
    std::memcpy(thread->valueStack + thread->stackUsed, &header, 4);
    std::memcpy(thread->valueStack + thread->stackUsed + 4, values, value_bytes);
    thread->stackUsed += 4 + value_bytes;
  }
  uint32_t FreeBlockCount() const {
    uint32_t total = 0;
    for (uint32_t count : root()->freeCounts) total += count;
    return total;
  }

  ScriptModule m_;
  ExceptionHook hook_{m_.root()};
};

TEST_F(ScriptThreadTest, ThreadsStackThroughPreviousAndAreReused) {
  ScriptThread* main_thread = Acquire(0, 7);
  EXPECT_EQ(main_thread->threadState, THREAD_MAIN);
  EXPECT_EQ(main_thread->userTag, 7u);
  EXPECT_EQ(main_thread->previousThread, nullptr);
  EXPECT_EQ(main_thread->frames[5].function, nullptr);

  ScriptThread* started = Acquire(1, 9);
  EXPECT_EQ(started->threadState, THREAD_STARTED);
  EXPECT_EQ(started->threadContext, m_.module());
  EXPECT_EQ(started->previousThread, main_thread);
  EXPECT_EQ(root()->currentThread, started);

  // Ended: back on the free list (unlinked from an outside list), the previous thread current.
  ScriptThread* outside_list = started;
  started->listPrevLink = &outside_list;
  EXPECT_TRUE(root()->EndThread());
  EXPECT_EQ(outside_list, nullptr);
  EXPECT_EQ(started->threadState, THREAD_ENDED);
  EXPECT_EQ(root()->freeThreads, started);
  EXPECT_EQ(root()->currentThread, main_thread);

  // The next start takes the ended record instead of allocating.
  EXPECT_EQ(Acquire(0, 1), started);
  EXPECT_EQ(root()->freeThreads, nullptr);
  EXPECT_TRUE(root()->EndThread());
  EXPECT_TRUE(root()->EndThread());
  EXPECT_EQ(root()->currentThread, nullptr);
}

TEST(ScriptThreadRecordTest, StartingAThreadAllocatesOnlyTheFirstTime) {
  RefPtr<ScriptContext> holder = ScriptContext::InitRoot(new test::CountingVm);
  auto& vm = *static_cast<test::CountingVm*>(holder.Get());
  const int before = vm.allocations;
  for (int round = 0; round < 3; ++round) {
    vm.AcquireThread(&vm, ThreadStartOptions{0, 0});
    vm.AcquireThread(&vm, ThreadStartOptions{1, 0});
    EXPECT_TRUE(vm.EndThread());
    EXPECT_TRUE(vm.EndThread());
  }
  EXPECT_EQ(vm.allocations, before + 2);
}

TEST_F(ScriptThreadTest, StoppedThreadStaysParkedWhenEnded) {
  for (uint32_t state : {THREAD_STOPPED, THREAD_STOPPED_WITH_VALUE}) {
    SCOPED_TRACE(state);
    ScriptThread* previous = Acquire();
    ScriptThread* stopped = Acquire(1);
    stopped->threadState = state;
    root()->ParkCurrentThread();
    root()->ParkCurrentThread();  // once parked, never linked again
    EXPECT_EQ(root()->currentThread, stopped);
    EXPECT_EQ(root()->parkedThreads, stopped);
    EXPECT_EQ(stopped->nextFree, nullptr);

    EXPECT_FALSE(root()->EndThread());
    EXPECT_EQ(stopped->threadState, state);
    EXPECT_EQ(root()->parkedThreads, stopped);
    EXPECT_NE(root()->freeThreads, stopped);
    EXPECT_EQ(root()->currentThread, previous);
    EXPECT_TRUE(root()->EndThread());
    root()->parkedThreads = nullptr;
    // The parked record is the caller's to resume; here it is simply ended.
    root()->SetCurrentThread(stopped);
    stopped->threadState = THREAD_STARTED;
    stopped->previousThread = nullptr;
    EXPECT_TRUE(root()->EndThread());
  }
}

TEST_F(ScriptThreadTest, FrameAndStackLimits) {
  ScriptThread* thread = Acquire();
  Funct* small = ScriptFunction("Small");
  for (uint32_t k = 1; k <= 127; ++k) ASSERT_NE(root()->PushFrame(thread, small, nullptr), nullptr);
  EXPECT_EQ(hook_.Take().reason, "");
  EXPECT_EQ(root()->PushFrame(thread, small, nullptr), nullptr);
  const ExceptionHook::Raised raised = hook_.Take();
  EXPECT_EQ(raised.reason, "Stack overflow");
  EXPECT_EQ(raised.code, 2u);
  EXPECT_EQ(thread->frameCount, 127u);
  while (thread->frameCount > 0) root()->PopFrame(thread, thread->TopFrame());

  // The frame's reservation plus what is used must stay below the value stack's size.
  struct Case {
    uint32_t frame_size;
    uint32_t stack_used;
    bool pushed;
  };
  const Case cases[] = {
      {81920, 0, false}, {81919, 0, true},  {80000, 1920, false}, {80000, 1919, true},
      {0, 81911, true},  {0, 81912, false},  // a script function's frame needs room for its block,
                                             // whatever its size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frame_size << " + " << c.stack_used);
    Funct* funct = ScriptFunction("Sized", c.frame_size);
    thread->stackUsed = c.stack_used;
    ScriptFrame* frame = root()->PushFrame(thread, funct, nullptr);
    EXPECT_EQ(frame != nullptr, c.pushed);
    EXPECT_EQ(hook_.Take().reason, c.pushed ? "" : "Stack overflow");
    if (frame != nullptr) {
      EXPECT_EQ(frame->stackBase, c.stack_used);
      root()->PopFrame(thread, frame);
    }
  }
  thread->stackUsed = 0;
  root()->EndThread();
}

// What PassArguments lays out (the block with its alignment, by-value vectors, static arrays) has
// to fit before the frame is pushed: the layout writes without further checks.
TEST_F(ScriptThreadTest, FrameLayoutMustFitTheValueStack) {
  struct Case {
    const char* name;
    VarType* param_type;  // a by-value parameter, or null
    uint32_t param_count;
    VarType* local_type;  // a static-array local, or null
    uint32_t local_count;
    uint32_t stack_used;
    bool pushed;
  };
  VarType* const int_type = root()->intType;
  VarType* const text_type = root()->stringType;
  VarType* const vector_type = root()->vectorType;
  const Case cases[] = {
      {"int[30000] local", nullptr, 0, int_type, 30000, 0, false},
      {"int[20475] local fills the stack", nullptr, 0, int_type, 20475, 0, true},
      {"int[20476] local reaches the end with its alignment", nullptr, 0, int_type, 20476, 0,
       false},
      {"second 48 KB frame", nullptr, 0, int_type, 12000, 48000, false},
      {"vector[7000] parameter by value", vector_type, 7000, nullptr, 0, 0, false},
      {"vector[2000] parameter by value", vector_type, 2000, nullptr, 0, 0, true},
      // 12-byte vectors leave the text array to be realigned after them.
      {"vector then text[10230] at an odd offset", vector_type, 1, text_type, 10230, 9, true},
      {"vector then text[10235] at an odd offset", vector_type, 1, text_type, 10235, 9, false},
  };
  ScriptThread* thread = Acquire();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Funct* funct = ScriptFunction("Laid");
    if (c.param_type != nullptr) {
      Variable* param =
          m_.module()->NewVariable(c.param_type, VAR_STATIC_ARRAY, c.param_count, false, "p");
      funct->variables.Push(param);
      funct->paramCount = 1;
    }
    if (c.local_type != nullptr) AddLocal(funct, c.local_type, VAR_STATIC_ARRAY, c.local_count);
    thread->stackUsed = c.stack_used;
    ScriptFrame* frame = root()->PushFrame(thread, funct, nullptr);
    EXPECT_EQ(frame != nullptr, c.pushed);
    const ExceptionHook::Raised raised = hook_.Take();
    EXPECT_EQ(raised.reason, c.pushed ? "" : "Stack overflow");
    if (frame == nullptr) {
      EXPECT_EQ(raised.code, 2u);
      EXPECT_EQ(thread->frameCount, 0u);
      continue;
    }
    root()->PassArguments(frame, thread, nullptr, nullptr);
    EXPECT_LE(thread->stackUsed, kValueStackBytes);
    root()->LeaveFrame(thread);
    EXPECT_EQ(thread->stackUsed, c.stack_used);
  }
  thread->stackUsed = 0;
  root()->EndThread();
}

TEST_F(ScriptThreadTest, BodilessFunctionYieldsNoFrameAndAnEmptyResult) {
  ScriptThread* thread = Acquire();
  Funct* funct = m_.AddFunction("Declared", FUNC_SCRIPT, nullptr);
  m_.SetResult(funct, root()->intType)->value.i = 42;
  EXPECT_EQ(root()->PushFrame(thread, funct, nullptr), nullptr);
  EXPECT_EQ(thread->frameCount, 0u);
  EXPECT_EQ(funct->result->value.i, 0);
  EXPECT_EQ(hook_.Take().reason, "");
  root()->EndThread();
}

TEST_F(ScriptThreadTest, FramesHoldTheirManagedInstance) {
  ManagedClass* node = m_.AddManagedClass("Node");
  Funct* method = m_.AddMethod(node, "Run", FUNC_SCRIPT, m_.module()->pool.Allocate(8));
  Instance* outer = node->NewInstance(false);
  Instance* inner = node->NewInstance(false);
  RefPtr<ManagedInstance> keep(static_cast<ManagedInstance*>(outer));
  const int32_t live = root()->liveInstances;

  ScriptThread* thread = Acquire();
  ScriptFrame* first = root()->PushFrame(thread, method, outer);
  first->locals = reinterpret_cast<uint64_t*>(thread->valueStack);
  ScriptFrame* second = root()->PushFrame(thread, method, inner);
  EXPECT_EQ(static_cast<ManagedInstance*>(outer)->RefCount(), 2);
  EXPECT_EQ(static_cast<ManagedInstance*>(inner)->RefCount(), 1);
  EXPECT_EQ(second->instructionPointer, method->code);
  EXPECT_EQ(second->stackBase, 0u);

  // Popping the inner frame drops its only reference; `this` and the locals become the caller's.
  EXPECT_EQ(root()->PopFrame(thread, second), first);
  EXPECT_EQ(root()->liveInstances, live - 1);
  EXPECT_EQ(root()->thisVariable->value.pointer, outer);
  EXPECT_EQ(root()->currentLocals, first->locals);
  EXPECT_EQ(root()->PopFrame(thread, first), &thread->frames[0]);
  EXPECT_EQ(static_cast<ManagedInstance*>(outer)->RefCount(), 1);
  EXPECT_EQ(root()->thisVariable->value.pointer, nullptr);
  EXPECT_EQ(root()->currentLocals, nullptr);

  // Nothing left to pop: reported, nothing changes, and the answer is the empty bottom frame.
  EXPECT_EQ(root()->PopFrame(thread, thread->TopFrame()), &thread->frames[0]);
  const ExceptionHook::Raised raised = hook_.Take();
  EXPECT_EQ(raised.reason, "Stack underflow");
  EXPECT_EQ(raised.code, 1u);
  EXPECT_EQ(thread->frameCount, 0u);
  EXPECT_EQ(root()->LeaveFrame(thread), &thread->frames[0]);
  EXPECT_EQ(hook_.Take().reason, "Stack underflow");

  // A thread that ends with frames still pushed lets go of their instances.
  root()->PushFrame(thread, method, outer);
  EXPECT_EQ(static_cast<ManagedInstance*>(outer)->RefCount(), 2);
  root()->EndThread();
  EXPECT_EQ(static_cast<ManagedInstance*>(outer)->RefCount(), 1);
}

TEST_F(ScriptThreadTest, PrepareMethodCallIndexesOneBased) {
  Class* type = m_.AddClass("Actor");
  Funct* first = m_.AddMethod(type, "First", FUNC_SCRIPT, m_.module()->pool.Allocate(8));
  Funct* last = m_.AddMethod(type, "Last", FUNC_SCRIPT, m_.module()->pool.Allocate(8));
  Funct* global = ScriptFunction("Global");
  Instance* actor = type->NewInstance(false);
  Instance* null_instance = nullptr;
  const uint32_t count = type->functions.Count();
  ASSERT_EQ(type->functions[count - 1], last);
  ASSERT_EQ(type->functions[count - 2], first);

  struct Case {
    void* instance_cell;
    Class* type;
    uint32_t index;
    Funct* called;
    const char* reason;
  };
  const Case cases[] = {
      {&actor, nullptr, count, last, ""},
      {&actor, nullptr, count - 1, first, ""},
      {&actor, nullptr, count + 1, nullptr, "Calling nonexistent function on class 'Actor'"},
      {&actor, nullptr, 0, nullptr, "Calling nonexistent function on class 'Actor'"},
      {&null_instance, nullptr, 1, nullptr, "NULL pointer to instance"},
      {nullptr, type, count, last, ""},
      {nullptr, nullptr, m_.module()->functions.Count(), global, ""},
  };
  ScriptThread* thread = Acquire();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const uint64_t calls = root()->callCount;
    ScriptFrame* frame =
        root()->PrepareMethodCall(m_.module(), thread, c.instance_cell, c.type, c.index);
    EXPECT_EQ(root()->callCount, calls + 1);
    EXPECT_EQ(hook_.Take().reason, c.reason);
    EXPECT_EQ(frame != nullptr ? frame->function : nullptr, c.called);
    if (frame == nullptr) continue;
    EXPECT_EQ(frame->instance, c.instance_cell != nullptr ? actor : nullptr);
    root()->PopFrame(thread, frame);
  }
  root()->EndThread();
  actor->DeleteObject();
}

TEST_F(ScriptThreadTest, PassArgumentsLaysOutTheLocalBlock) {
  // One parameter and two locals entered at 13 bytes: the block starts at 16 and takes 27.
  Funct* funct = ScriptFunction("Three");
  m_.AddParam(funct, root()->intType, 0, "p");
  AddLocal(funct, root()->intType);
  AddLocal(funct, root()->floatType);
  ScriptThread* thread = Acquire();
  thread->stackUsed = 13;
  std::memset(thread->valueStack, 0xAB, 64);
  ScriptFrame* frame = root()->PushFrame(thread, funct, nullptr);
  int32_t argument = -5;
  void* cells[] = {&argument};
  Variable* declarations[] = {funct->variables[0]};
  root()->PassArguments(frame, thread, cells, declarations);
  EXPECT_EQ(frame->locals, reinterpret_cast<uint64_t*>(thread->valueStack + 16));
  EXPECT_EQ(frame->localsSize, 27u);
  EXPECT_EQ(thread->stackUsed, 40u);
  EXPECT_EQ(static_cast<int32_t>(frame->locals[0]), -5);
  EXPECT_EQ(frame->locals[1], 0u);
  EXPECT_EQ(frame->locals[2], 0u);
  EXPECT_EQ(root()->currentLocals, frame->locals);

  // A native called through a frame shares its caller's block.
  Funct* native = m_.AddFunction("Native", FUNC_NATIVE, m_.module()->pool.Allocate(8));
  m_.AddParam(native, root()->intType, 0, "n");
  ScriptFrame* native_frame = root()->PushFrame(thread, native, nullptr);
  root()->PassArguments(native_frame, thread, cells, declarations);
  EXPECT_EQ(native_frame->locals, frame->locals);
  EXPECT_EQ(native_frame->localsSize, 0u);
  EXPECT_EQ(thread->stackUsed, 40u);
  root()->LeaveFrame(thread);
  root()->LeaveFrame(thread);
  EXPECT_EQ(thread->stackUsed, 13u);
  root()->EndThread();
}

TEST_F(ScriptThreadTest, PassArgumentsCopiesVectorsTextsAndArrays) {
  Funct* funct = ScriptFunction("Mixed");
  funct->functFlags |= FUNC_CLEAR_LOCALS;
  Variable* direction = m_.AddParam(funct, root()->vectorType, 0, "direction");
  Variable* label = m_.AddParam(funct, root()->stringType, 0, "label");
  AddLocal(funct, root()->floatType, VAR_STATIC_ARRAY, 3);
  AddLocal(funct, root()->stringType, VAR_STATIC_ARRAY, 2);
  ScriptThread* thread = Acquire();
  ScriptFrame* frame = root()->PushFrame(thread, funct, nullptr);

  float components[3] = {1.5f, -2.0f, 0.25f};
  float* vector_cell = components;
  char* text = root()->AllocBlock(6, "hello");
  void* cells[] = {&vector_cell, &text};
  Variable* declarations[] = {direction, label};
  root()->PassArguments(frame, thread, cells, declarations);

  // The vector is a copy on the value stack right after the block; then the float array, then the
  // text array at the next 8-byte boundary.
  uint8_t* block_end = thread->valueStack + 4 * 8;
  auto* copied = reinterpret_cast<float*>(frame->locals[0]);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(copied), block_end);
  EXPECT_EQ(std::memcmp(copied, components, sizeof(components)), 0);
  const char* copied_text = reinterpret_cast<const char*>(frame->locals[1]);
  EXPECT_STREQ(copied_text, "hello");
  EXPECT_NE(copied_text, text);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(frame->locals[2]), block_end + 12);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(frame->locals[3]), block_end + 24);
  EXPECT_EQ(frame->localsSize, 32u + 12u + 12u + 16u);
  const auto* texts = reinterpret_cast<char* const*>(frame->locals[3]);
  EXPECT_EQ(texts[0], root()->emptyString);

  // Leaving a frame that clears its locals gives the copied text back.
  const uint32_t free_blocks = FreeBlockCount();
  root()->LeaveFrame(thread);
  EXPECT_EQ(FreeBlockCount(), free_blocks + 1);
  EXPECT_EQ(thread->stackUsed, 0u);
  root()->FreeBlock(text);
  root()->EndThread();
}

TEST_F(ScriptThreadTest, LeaveFrameRestoresTemporariesAndChecksTheResult) {
  Variable* int_temp = m_.module()->NewVariable(root()->intType, 0, 1, true, "$i0");
  Variable* text_temp = m_.module()->NewVariable(root()->stringType, 0, 1, true, "$s0");
  root()->intTemps.Push(int_temp);
  root()->stringTemps.Push(text_temp);
  int_temp->value.i = 11;
  root()->AssignStringValue("kept", &text_temp->value, true);

  Funct* funct = ScriptFunction("Callee");
  Class* type = m_.AddClass("Thing");
  funct->result = m_.module()->NewVariable(type, VAR_NOT_NULL, 1, true, "result");
  AddLocal(funct, root()->intType);
  ScriptThread* thread = Acquire();
  ScriptFrame* frame = root()->PushFrame(thread, funct, nullptr);
  root()->PassArguments(frame, thread, nullptr, nullptr);
  frame->liveTemps = 0x1001;  // one int, one text
  EXPECT_EQ(SaveLiveTemps(root(), thread, frame->liveTemps), 4u + 4u + 4u + 8u);

  // The callee reuses the temporaries; returning puts the caller's values back.
  int_temp->value.i = 99;
  root()->AssignStringValue("overwritten", &text_temp->value, true);
  root()->LeaveFrame(thread);
  EXPECT_EQ(int_temp->value.i, 11);
  EXPECT_STREQ(text_temp->value.text, "kept");
  EXPECT_EQ(thread->stackUsed, 0u);
  // The result may not be null.
  const ExceptionHook::Raised raised = hook_.Take();
  EXPECT_EQ(raised.reason, "NULL pointer to instance");
  EXPECT_EQ(raised.code, 1u);

  text_temp->ClearValue(&text_temp->value);
  root()->intTemps.Clear();
  root()->stringTemps.Clear();
  root()->EndThread();
}

TEST_F(ScriptThreadTest, EndThreadGivesBackStackTextsUpToWhatItCanSize) {
  ScriptThread* thread = Acquire();
  char* texts[] = {root()->AllocBlock(4, "one"), root()->AllocBlock(4, "two")};
  PushGroup(thread, 2, KIND_STRING, texts, sizeof(texts));
  const uint32_t ints[] = {1, 2, 3};
  PushGroup(thread, 3, KIND_INT, ints, sizeof(ints));
  const float vector[] = {1, 2, 3};
  PushGroup(thread, 1, KIND_VECTOR, vector, sizeof(vector));
  // What follows a header of a kind no group has is not read: its "texts" would not be blocks.
  const uint64_t garbage[] = {1, 2};
  PushGroup(thread, 2, KIND_QWORD, garbage, sizeof(garbage));
  PushGroup(thread, 2, KIND_STRING, garbage, sizeof(garbage));
  const uint32_t free_blocks = FreeBlockCount();
  EXPECT_TRUE(root()->EndThread());
  EXPECT_EQ(FreeBlockCount(), free_blocks + 2);

  // A group whose count reaches past the used stack is not walked either.
  thread = Acquire();
  PushGroup(thread, 1, KIND_STRING, garbage, 8);
  thread->stackUsed -= 4;
  EXPECT_TRUE(root()->EndThread());
  EXPECT_EQ(FreeBlockCount(), free_blocks + 2);
}

TEST_F(ScriptThreadTest, TeardownFreesThreadsStillCurrentOrParked) {
  // Left to the VM's teardown: one parked (and still current) with a text on its stack, one
  // current below it. The leak checker watches the records and the text.
  ScriptThread* below = Acquire();
  root()->PushFrame(below, ScriptFunction("Pending"), nullptr);
  ScriptThread* parked = Acquire(1);
  char* text = root()->AllocBlock(64, nullptr);
  std::strcpy(text, "pending text");
  PushGroup(parked, 1, KIND_STRING, &text, 8);
  parked->threadState = THREAD_STOPPED;
  root()->ParkCurrentThread();
  EXPECT_EQ(root()->currentThread, parked);
}

}  // namespace
}  // namespace tsr
