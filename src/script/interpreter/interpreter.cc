// ScriptContext::Execute: fetches, decodes and performs compiled instructions on one script
// thread. It runs each function's prepared form (prepared_code.h) where it has one, else the
// code as it is; both lay out their words alike, so the activation converts a position between
// them by one offset. Each handler resolves its group's operands inline (an ordinary operand is
// two loads and an add, a prepared local one load from the local block) and the instructions
// that call, create, delete or touch the value stack leave the loop for interpreter_ops.h, always
// with the original code's position. Dispatch jumps from the end of each handler through a table
// of handler addresses (GCC's labels as values), or through one switch where the compiler has
// none. The activation keeps its instruction pointer, context tables, local block and compare
// flags in locals and writes the instruction pointer back to the frame only around calls, stops
// and frame changes.

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

#include "script/context/script_context.h"
#include "script/instances/weak_ptr.h"
#include "script/interpreter/bytecode.h"
#include "script/interpreter/interpreter_ops.h"
#include "script/interpreter/operand_cells.h"
#include "script/interpreter/prepared_code.h"
#include "script/interpreter/script_break_state.h"
#include "script/interpreter/script_thread.h"
#include "script/types/funct.h"
#include "script/types/variable.h"
#include "script/values/value_rules.h"

namespace tsr {
namespace {

constexpr uint32_t kOneOperandWords = 2;
constexpr uint32_t kMultiOperandWords = 4;
// A fused compare's jump lies right after the compare; its displacement counts from there.
constexpr int32_t kFusedJumpFrom = 4;

inline int32_t& Int(void* cell) {
  return *static_cast<int32_t*>(cell);
}
inline uint32_t& Word(void* cell) {
  return *static_cast<uint32_t*>(cell);
}
inline float& Float(void* cell) {
  return *static_cast<float*>(cell);
}
inline uint32_t* Words(void* cell) {
  return static_cast<uint32_t*>(CellPointer(cell));
}

inline uint8_t FlagsOfResult(int32_t value) {
  if (value == 0) return FLAG_EQUAL;
  return value < 0 ? FLAG_LESS : 0;
}
inline uint8_t FlagsOfCompare(bool equal, bool less) {
  if (equal) return FLAG_EQUAL;
  return less ? FLAG_LESS : 0;
}

inline Instance* Tracked(void* cell) {
  return GetTrackedInstance(static_cast<const WeakPtrTracker*>(CellPointer(cell)));
}

// Truncation toward zero; values no int holds (and NaN) give the most negative integer, as the
// processor's conversion does, instead of undefined behaviour.
inline int32_t FloatToInt(float value) {
  if (!(value > -2147483904.0f && value < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

#if defined(__GNUC__)
#define TSR_THREADED_DISPATCH 1
#else
#define TSR_THREADED_DISPATCH 0
#endif

// Dispatch indices: the opcode, plus kPreparedDispatch in a prepared form, whose rewritten
// opcodes reuse numbers that are unassigned in the original code.
constexpr uint32_t kPreparedDispatch = 128;
constexpr uint32_t kDispatchEntries = 256;
constexpr uint32_t kHandlerDefault = 127;

// The handler of a dispatch index; handlers are numbered by the opcode they serve first.
constexpr uint32_t HandlerOf(uint32_t index) {
  const bool prepared = index >= kPreparedDispatch;
  const uint32_t opcode = index % kPreparedDispatch;
  if (opcode >= kPreparedMov4) {
    return prepared && opcode < kPreparedOpcodeEnd ? opcode : kHandlerDefault;
  }
  if (opcode >= OP_PUSH4 && opcode <= OP_PUSH8) return OP_PUSH4;
  if (opcode >= OP_POP4 && opcode <= OP_POP8) return OP_POP4;
  if (opcode >= OP_CMP_WEAK && opcode <= OP_CMP_WEAK_PTR) return OP_CMP_WEAK;
  switch (opcode) {
    case 0:
    case 1:
    case 10:
    case 12:
    case 20:
    case 61:
      return kHandlerDefault;
    default:
      return opcode;
  }
}

struct DispatchTable {
  const void* entries[kDispatchEntries];
};

[[maybe_unused]] DispatchTable MakeDispatchTable(const void* const* handlers) {
  DispatchTable table{};
  for (uint32_t index = 0; index < kDispatchEntries; ++index) {
    table.entries[index] = handlers[HandlerOf(index)];
  }
  return table;
}

// Where an activation runs a frame's code: the prepared copy when the function has one for the
// code the frame is in, else the code itself.
struct CodeView {
  const uint32_t* ip;
  intptr_t delta;  // bytes from the original code to the executed words
  uint32_t dispatch;
  const PreparedBaseOperand* bases;
};

inline CodeView ViewOf(const ScriptContext* vm, Funct* funct, const uint32_t* frame_ip) {
  if (funct != nullptr) {
    const PreparedCode* form = funct->prepared;
    if (form == nullptr || form->code != funct->code) form = PrepareFunction(funct);
    if (form != nullptr && form->words != nullptr && form->root == vm) {
      const auto at = reinterpret_cast<uintptr_t>(frame_ip);
      const auto start = reinterpret_cast<uintptr_t>(form->code);
      if (at >= start && at < start + uintptr_t{form->wordCount} * 4u) {
        const intptr_t delta =
            reinterpret_cast<intptr_t>(form->words) - static_cast<intptr_t>(start);
        return {form->words + (at - start) / 4u, delta, kPreparedDispatch, form->bases};
      }
    }
  }
  return {frame_ip, 0, 0, nullptr};
}

// The cell of a rewritten operand word.
inline void* PreparedCell(const OperandEntry* ops, const PreparedBaseOperand* bases,
                          uint64_t* locals, uint32_t word) {
  if (__builtin_expect((word & kPreparedOperandKinds) == 0, 1)) {
    return reinterpret_cast<char*>(locals) + word;
  }
  if ((word & kPreparedTableOperand) == 0) {
    const PreparedBaseOperand& operand = bases[word & ~kPreparedBaseOperand];
    return static_cast<char*>(*operand.base) + operand.offset;
  }
  return OperandCell(ops[word & ~kPreparedTableOperand]);
}

}  // namespace

void ScriptContext::Execute(ScriptThread* thread, ScriptFrame* frame, uint32_t stop_depth) {
  // Whatever way the run ends, a debugger break that ended in it is answered.
  const AfterBreakScope after_break;
  lastExceptionCode = 0;
  exceptionReported = 0;
  if (frame->instance != nullptr && thisVariable->value.pointer != frame->instance) {
    thisVariable->value.pointer = frame->instance;
  }
  currentLocals = frame->locals;

  const uint32_t* ip = nullptr;
  intptr_t delta = 0;
  uint32_t dispatch = 0;
  uint64_t* locals = currentLocals;
  const PreparedBaseOperand* bases = nullptr;
  const OperandEntry* ops = nullptr;
  ScriptContext* context = nullptr;
  uint8_t flags = 0;
  uint32_t word = 0;
  uint32_t opcode = 0;
  // Instructions run since the root's counter was last brought up to date: counting in a
  // register keeps a store-to-load chain through memory out of every instruction. The counter
  // is updated before anything that can run other code and before every return.
  uint64_t counted = 0;

  // Runs on in the frame at `frame_ip` (a position in its original code): its function's
  // context, operand table and executed form, and the local block now current.
#define TSR_ENTER(frame_ip)                                          \
  do {                                                               \
    const CodeView view = ViewOf(this, frame->function, (frame_ip)); \
    ip = view.ip;                                                    \
    delta = view.delta;                                              \
    dispatch = view.dispatch;                                        \
    bases = view.bases;                                              \
    context = frame->function->context;                              \
    ops = context->operandTable.Data();                              \
    locals = currentLocals;                                          \
  } while (false)
  // The executed position's place in the original code.
#define TSR_ORIGINAL(pointer) \
  reinterpret_cast<const uint32_t*>(reinterpret_cast<intptr_t>(pointer) - delta)
#if TSR_THREADED_DISPATCH
  static const void* const kHandlers[kHandlerDefault + 1] = {
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_OP_STOP_THREAD,
      &&handler_OP_CALL_THREAD,
      &&handler_OP_CALL_NATIVE_DIRECT,
      &&handler_OP_CALL_METHOD_DIRECT,
      &&handler_OP_CALL_SCRIPT,
      &&handler_OP_CALL_NATIVE,
      &&handler_OP_RETURN,
      &&handler_OP_NEW,
      &&handler_kHandlerDefault,
      &&handler_OP_LOAD_IMM,
      &&handler_kHandlerDefault,
      &&handler_OP_JMP,
      &&handler_OP_JGE,
      &&handler_OP_JGT,
      &&handler_OP_JLE,
      &&handler_OP_JLT,
      &&handler_OP_JEQ,
      &&handler_OP_JNE,
      &&handler_kHandlerDefault,
      &&handler_OP_DELETE,
      &&handler_OP_RELEASE,
      &&handler_OP_INC,
      &&handler_OP_DEC,
      &&handler_OP_PUSH4,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_OP_POP4,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_37,
      &&handler_OP_MOV4,
      &&handler_OP_MOV8,
      &&handler_OP_MOV_STRING,
      &&handler_OP_MOV_VECTOR,
      &&handler_OP_COPY_ARRAY,
      &&handler_OP_REF_FROM_WEAK,
      &&handler_OP_PTR_FROM_WEAK,
      &&handler_OP_REF_FROM_PTR,
      &&handler_OP_ITOF,
      &&handler_OP_FTOI,
      &&handler_OP_ITOB,
      &&handler_OP_GET_CONST_INDEX,
      &&handler_OP_SET_CONST_INDEX,
      &&handler_OP_NOT,
      &&handler_OP_CMP_INT,
      &&handler_OP_CMP_PTR,
      &&handler_OP_CMP_WEAK,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_OP_CMP_FLOAT,
      &&handler_OP_CMP_VECTOR,
      &&handler_OP_CMP_STRING,
      &&handler_OP_ARRAY_LENGTH,
      &&handler_kHandlerDefault,
      &&handler_OP_GET_INDEX,
      &&handler_OP_SET_INDEX,
      &&handler_OP_GET_ELEMENT,
      &&handler_OP_SET_ELEMENT,
      &&handler_OP_MOD,
      &&handler_OP_ADD,
      &&handler_OP_FADD,
      &&handler_OP_VADD,
      &&handler_OP_CONCAT,
      &&handler_OP_AND,
      &&handler_OP_OR,
      &&handler_OP_XOR,
      &&handler_OP_SHL,
      &&handler_OP_SAR,
      &&handler_OP_SUB,
      &&handler_OP_FSUB,
      &&handler_OP_VSUB,
      &&handler_OP_MUL,
      &&handler_OP_FMUL,
      &&handler_OP_CROSS,
      &&handler_OP_VSCALE,
      &&handler_OP_DOT,
      &&handler_OP_DIV,
      &&handler_OP_FDIV,
      &&handler_kPreparedMov4,
      &&handler_kPreparedMov8,
      &&handler_kPreparedInc,
      &&handler_kPreparedDec,
      &&handler_kPreparedLoadImm,
      &&handler_kPreparedAdd,
      &&handler_kPreparedSub,
      &&handler_kPreparedMul,
      &&handler_kPreparedFadd,
      &&handler_kPreparedFsub,
      &&handler_kPreparedFmul,
      &&handler_kPreparedCmpInt,
      &&handler_kPreparedCmpFloat,
      &&handler_kPreparedCmpIntJge,
      &&handler_kPreparedCmpIntJgt,
      &&handler_kPreparedCmpIntJle,
      &&handler_kPreparedCmpIntJlt,
      &&handler_kPreparedCmpIntJeq,
      &&handler_kPreparedCmpIntJne,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
      &&handler_kHandlerDefault,
  };
  static const DispatchTable kDispatch = MakeDispatchTable(kHandlers);
#define TSR_HANDLER(id) handler_##id:
#define TSR_DISPATCH()                          \
  {                                             \
    word = *ip;                                 \
    opcode = InstructionOpcode(word);           \
    goto* kDispatch.entries[opcode + dispatch]; \
  }
#else
#define TSR_HANDLER(id) case id:
#define TSR_DISPATCH() goto decode;
#endif
  // Go on with the next instruction, `words` 32-bit words on.
#define TSR_NEXT(words) \
  {                     \
    ip += (words);      \
    continue;           \
  }
  // Go on after an instruction that called nothing and raised nothing: the run state is still
  // the 0 the last check saw, so the next instruction needs no check.
#define TSR_FAST(words) \
  {                     \
    ip += (words);      \
    ++counted;          \
    TSR_DISPATCH();     \
  }
#define TSR_CELL(word) OperandCell(ops[ip[word]])
#define TSR_ONE()         \
  void* c1 = TSR_CELL(1); \
  (void)c1
  // A null operand cell (a member of a null instance, already reported) leaves the running
  // function in the two-operand group ...
#define TSR_TWO()                                                    \
  const OperandEntry& e1 = ops[ip[1]];                               \
  const OperandEntry& e2 = ops[ip[2]];                               \
  void* c1;                                                          \
  void* c2;                                                          \
  const uint64_t p1 = OperandPositionWord(e1);                       \
  const uint64_t p2 = OperandPositionWord(e2);                       \
  if (__builtin_expect(((p1 | p2) & kPositionMemberMask) == 0, 1)) { \
    c1 = PlainOperandCell(e1, p1);                                   \
    c2 = PlainOperandCell(e2, p2);                                   \
  } else {                                                           \
    c1 = OperandCell(e1);                                            \
    c2 = OperandCell(e2);                                            \
    if (c1 == nullptr || c2 == nullptr) {                            \
      lastExceptionCode = 2;                                         \
      TSR_NEXT(kMultiOperandWords);                                  \
    }                                                                \
  }
  // ... and skips the instruction in the three-operand group.
#define TSR_THREE()                                                                    \
  const OperandEntry& e1 = ops[ip[1]];                                                 \
  const OperandEntry& e2 = ops[ip[2]];                                                 \
  const OperandEntry& e3 = ops[ip[3]];                                                 \
  void* c1;                                                                            \
  void* c2;                                                                            \
  void* c3;                                                                            \
  const uint64_t p1 = OperandPositionWord(e1);                                         \
  const uint64_t p2 = OperandPositionWord(e2);                                         \
  const uint64_t p3 = OperandPositionWord(e3);                                         \
  if (__builtin_expect(((p1 | p2 | p3) & kPositionMemberMask) == 0, 1)) {              \
    c1 = PlainOperandCell(e1, p1);                                                     \
    c2 = PlainOperandCell(e2, p2);                                                     \
    c3 = PlainOperandCell(e3, p3);                                                     \
  } else {                                                                             \
    c1 = OperandCell(e1);                                                              \
    c2 = OperandCell(e2);                                                              \
    c3 = OperandCell(e3);                                                              \
    if (c1 == nullptr || c2 == nullptr || c3 == nullptr) TSR_NEXT(kMultiOperandWords); \
  }
#define TSR_VAR(word) (ops[ip[word]].variable)
// An index outside a declared array is reported and the instruction does nothing.
#define TSR_CHECK_INDEX(index, limit_expression)                      \
  {                                                                   \
    const uint32_t limit = (limit_expression);                        \
    if (__builtin_expect(static_cast<uint32_t>(index) >= limit, 0)) { \
      RaiseIndexOutOfRange(this, index, limit);                       \
      TSR_NEXT(kMultiOperandWords);                                   \
    }                                                                 \
  }
#define TSR_FLUSH_COUNT()        \
  do {                           \
    instructionCount += counted; \
    counted = 0;                 \
  } while (false)
  // Before a call: the frame's position for call-stack texts, the counter for the callee.
#define TSR_STORE_IP()                            \
  do {                                            \
    frame->instructionPointer = TSR_ORIGINAL(ip); \
    TSR_FLUSH_COUNT();                            \
  } while (false)
  // Prepared operands: a null cell can only come from a table operand.
#define TSR_PCELL(k) PreparedCell(ops, bases, locals, ip[k])
#define TSR_P1()           \
  void* c1 = TSR_PCELL(1); \
  if (__builtin_expect(c1 == nullptr, 0)) TSR_NEXT(kOneOperandWords)
#define TSR_P2()                                                             \
  void* c1 = TSR_PCELL(1);                                                   \
  void* c2 = TSR_PCELL(2);                                                   \
  if (__builtin_expect(((ip[1] | ip[2]) & kPreparedTableOperand) != 0, 0) && \
      (c1 == nullptr || c2 == nullptr)) {                                    \
    lastExceptionCode = 2;                                                   \
    TSR_NEXT(kMultiOperandWords);                                            \
  }
#define TSR_P3()                                                                     \
  void* c1 = TSR_PCELL(1);                                                           \
  void* c2 = TSR_PCELL(2);                                                           \
  void* c3 = TSR_PCELL(3);                                                           \
  if (__builtin_expect(((ip[1] | ip[2] | ip[3]) & kPreparedTableOperand) != 0, 0) && \
      (c1 == nullptr || c2 == nullptr || c3 == nullptr)) {                           \
    TSR_NEXT(kMultiOperandWords);                                                    \
  }
  // OP_CMP_INT and the conditional jump after it; word 3 holds the jump.
#define TSR_COMPARE_JUMP(condition)                                            \
  TSR_P2();                                                                    \
  flags = FlagsOfCompare(Int(c2) == Int(c1), Int(c2) < Int(c1));               \
  ++counted;                                                                   \
  const uint32_t jump = ip[3];                                                 \
  if (condition) TSR_FAST(kFusedJumpFrom + (static_cast<int32_t>(jump) >> 8)); \
  TSR_FAST(kFusedJumpFrom + static_cast<int32_t>(jump & 0xFF))

  TSR_ENTER(frame->instructionPointer);
  for (;;) {
    ++counted;
    locals = currentLocals;
    if (const uint32_t state = lastExceptionCode; __builtin_expect(state != 0, 0)) {
      if (state == 1) {
        lastExceptionCode = 0;
      } else if (state == 2) {
        lastExceptionCode = 0;
        goto leave_frame;
      } else {
        TSR_STORE_IP();
        return;
      }
    }

#if TSR_THREADED_DISPATCH
    TSR_DISPATCH();
    {
#else
  decode:
    word = *ip;
    opcode = InstructionOpcode(word);
    switch (HandlerOf(opcode + dispatch)) {
#endif
      {
        // Control group.
        TSR_HANDLER(OP_STOP_THREAD) {
          if (thread->threadState == THREAD_MAIN) {
            Error("Cannot stop main thread", 1);
            TSR_NEXT(InstructionLength(word) / 4);
          }
          // Only the thread's outermost activation may stop: below a nested one lies native code
          // (a native running a callback, a constructor run by OP_NEW, the end of the thread
          // releasing its frames) that would go on running on the parked thread and return into
          // frames it no longer owns.
          if (stop_depth != 0 || thread->threadState == THREAD_ENDED) {
            Error("Cannot stop thread in a nested call", 1);
            TSR_NEXT(InstructionLength(word) / 4);
          }
          if (thread->threadState != THREAD_ENDED) {
            // A value operand without a cell (a member of a null object, reported) stops the
            // thread without a value: a parked thread must read as stopped, or ending it would
            // put it on the free list while the parked list still holds it.
            void* cell = ip[1] == 0 ? nullptr : TSR_CELL(1);
            if (cell == nullptr) {
              thread->threadState = THREAD_STOPPED;
            } else {
              thread->stopValue = Int(cell);
              thread->threadState = THREAD_STOPPED_WITH_VALUE;
            }
          }
          ParkCurrentThread();
          TSR_FLUSH_COUNT();
          frame->instructionPointer = TSR_ORIGINAL(ip) + InstructionLength(word) / 4;
          thread->stopDepth = stop_depth;
          return;
        }
        TSR_HANDLER(OP_CALL_THREAD)
        TSR_STORE_IP();
        CallThreadInstruction(this, context, thread, frame, TSR_ORIGINAL(ip));
        TSR_NEXT(InstructionLength(word) / 4);
        TSR_HANDLER(OP_CALL_NATIVE_DIRECT)
        TSR_STORE_IP();
        CallNativeDirectInstruction(this, context, thread, frame, TSR_ORIGINAL(ip));
        TSR_NEXT(InstructionLength(word) / 4);
        TSR_HANDLER(OP_CALL_METHOD_DIRECT)
        TSR_STORE_IP();
        CallMethodDirectInstruction(this, context, thread, frame, TSR_ORIGINAL(ip));
        TSR_NEXT(InstructionLength(word) / 4);
        TSR_HANDLER(OP_CALL_SCRIPT) {
          TSR_STORE_IP();
          ScriptFrame* callee = BeginScriptCall(this, context, thread, TSR_ORIGINAL(ip));
          if (callee == nullptr) TSR_NEXT(InstructionLength(word) / 4);
          frame = callee;
          TSR_ENTER(frame->instructionPointer);
          continue;
        }
        TSR_HANDLER(OP_CALL_NATIVE)
        TSR_STORE_IP();
        CallNativeInstruction(this, context, thread, TSR_ORIGINAL(ip));
        TSR_NEXT(InstructionLength(word) / 4);
        TSR_HANDLER(OP_RETURN)
        goto leave_frame;
        TSR_HANDLER(OP_NEW)
        TSR_STORE_IP();
        NewInstruction(this, context, thread, TSR_ORIGINAL(ip));
        TSR_NEXT(InstructionLength(word) / 4);
        TSR_HANDLER(OP_LOAD_IMM)
        if (void* cell = TSR_CELL(2)) {
          Word(cell) = ip[1];
          TSR_FAST(InstructionLength(word) / 4);
        }
        TSR_NEXT(InstructionLength(word) / 4);
        TSR_HANDLER(OP_JMP)
        TSR_FAST(InstructionImmediate(word));
        TSR_HANDLER(OP_JGE)
        if ((flags & FLAG_LESS) == 0) TSR_FAST(InstructionImmediate(word));
        TSR_FAST(InstructionLength(word) / 4);
        TSR_HANDLER(OP_JGT)
        if (flags == 0) TSR_FAST(InstructionImmediate(word));
        TSR_FAST(InstructionLength(word) / 4);
        TSR_HANDLER(OP_JLE)
        if ((flags & (FLAG_LESS | FLAG_EQUAL)) != 0) TSR_FAST(InstructionImmediate(word));
        TSR_FAST(InstructionLength(word) / 4);
        TSR_HANDLER(OP_JLT)
        if (flags == FLAG_LESS) TSR_FAST(InstructionImmediate(word));
        TSR_FAST(InstructionLength(word) / 4);
        TSR_HANDLER(OP_JEQ)
        if (flags == FLAG_EQUAL) TSR_FAST(InstructionImmediate(word));
        TSR_FAST(InstructionLength(word) / 4);
        TSR_HANDLER(OP_JNE)
        if ((flags & FLAG_EQUAL) == 0) TSR_FAST(InstructionImmediate(word));
        TSR_FAST(InstructionLength(word) / 4);

        // One-operand group.
        TSR_HANDLER(OP_DELETE) {
          TSR_ONE();
          if (c1 == nullptr) TSR_NEXT(kOneOperandWords);
          TSR_FLUSH_COUNT();
          const DeleteOutcome outcome =
              DeleteInstruction(this, thread, stop_depth, TSR_ORIGINAL(ip), c1, TSR_VAR(1));
          if (outcome == DeleteOutcome::kNext) TSR_NEXT(kOneOperandWords);
          if (outcome == DeleteOutcome::kReturn) return;
          frame = thread->TopFrame();
          TSR_ENTER(frame->instructionPointer);
          continue;
        }
        TSR_HANDLER(OP_RELEASE) {
          TSR_ONE();
          if (c1 != nullptr) ReleaseInstruction(c1, TSR_VAR(1), InstructionImmediate(word));
          TSR_NEXT(kOneOperandWords);
        }
        TSR_HANDLER(OP_INC) {
          TSR_ONE();
          if (c1 == nullptr) TSR_NEXT(kOneOperandWords);
          Word(c1) += 1;
          TSR_FAST(kOneOperandWords);
        }
        TSR_HANDLER(OP_DEC) {
          TSR_ONE();
          if (c1 == nullptr) TSR_NEXT(kOneOperandWords);
          Word(c1) -= 1;
          TSR_FAST(kOneOperandWords);
        }
        TSR_HANDLER(OP_PUSH4) {
          TSR_ONE();
          if (c1 != nullptr) {
            PushInstruction(this, thread, opcode, c1, TSR_VAR(1), InstructionImmediate(word));
          }
          TSR_NEXT(kOneOperandWords);
        }
        TSR_HANDLER(OP_POP4) {
          TSR_ONE();
          if (c1 != nullptr) {
            PopInstruction(this, thread, opcode, c1, TSR_VAR(1), InstructionImmediate(word));
          }
          TSR_NEXT(kOneOperandWords);
        }

        // Two-operand group: operand 1 is the source, operand 2 the destination.
        TSR_HANDLER(37) {
          TSR_TWO();
          TSR_NEXT(kMultiOperandWords);
        }
        TSR_HANDLER(OP_MOV4) {
          TSR_TWO();
          Word(c2) = Word(c1);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_MOV8) {
          TSR_TWO();
          std::memcpy(c2, c1, 8);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_MOV_STRING) {
          TSR_TWO();
          const Variable* source = TSR_VAR(1);
          AssignString(CellText(c1), TSR_VAR(2), c2,
                       source != nullptr && (source->flags & VAR_ARRAY_ARG) != 0);
          TSR_NEXT(kMultiOperandWords);
        }
        TSR_HANDLER(OP_MOV_VECTOR) {
          TSR_TWO();
          std::memmove(CellFloats(c2), CellFloats(c1), 3 * sizeof(float));
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_COPY_ARRAY) {
          TSR_TWO();
          CopyArray(this, c1, TSR_VAR(1), c2, TSR_VAR(2), InstructionImmediate(word) != 0);
          TSR_NEXT(kMultiOperandWords);
        }
        TSR_HANDLER(OP_REF_FROM_WEAK) {
          TSR_TWO();
          const Variable* destination = TSR_VAR(2);
          if (destination != nullptr && (destination->flags & VAR_STRONG) != 0) {
            AssignStrongRef(c2, Tracked(c1));
          } else {
            AssignTracker(c2, static_cast<WeakPtrTracker*>(CellPointer(c1)));
          }
          TSR_NEXT(kMultiOperandWords);
        }
        TSR_HANDLER(OP_PTR_FROM_WEAK) {
          TSR_TWO();
          CellPointer(c2) = Tracked(c1);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_REF_FROM_PTR) {
          TSR_TWO();
          const Variable* destination = TSR_VAR(2);
          auto* instance = static_cast<Instance*>(CellPointer(c1));
          if (destination != nullptr && (destination->flags & VAR_STRONG) != 0) {
            AssignStrongRef(c2, instance);
          } else {
            AssignWeakRef(c2, instance);
          }
          TSR_NEXT(kMultiOperandWords);
        }
        TSR_HANDLER(OP_ITOF) {
          TSR_TWO();
          Float(c2) = static_cast<float>(Int(c1));
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_FTOI) {
          TSR_TWO();
          Int(c2) = FloatToInt(Float(c1));
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_ITOB) {
          TSR_TWO();
          Word(c2) = Word(c1) != 0 ? 1 : 0;
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_GET_CONST_INDEX) {
          TSR_TWO();
          const int32_t index = InstructionImmediate(word);
          TSR_CHECK_INDEX(index, ElementLimit(TSR_VAR(1), nullptr));
          Word(c2) = Words(c1)[index];
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_SET_CONST_INDEX) {
          TSR_TWO();
          const int32_t index = InstructionImmediate(word);
          TSR_CHECK_INDEX(index, ElementLimit(TSR_VAR(2), nullptr));
          Words(c2)[index] = Word(c1);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_NOT) {
          TSR_TWO();
          Word(c2) = ~Word(c1);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_CMP_INT) {
          TSR_TWO();
          flags = FlagsOfCompare(Int(c2) == Int(c1), Int(c2) < Int(c1));
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_CMP_PTR) {
          TSR_TWO();
          flags = CellPointer(c1) == CellPointer(c2) ? FLAG_EQUAL : 0;
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_CMP_WEAK) {
          TSR_TWO();
          const Instance* first =
              opcode == OP_CMP_PTR_WEAK ? static_cast<Instance*>(CellPointer(c1)) : Tracked(c1);
          const Instance* second =
              opcode == OP_CMP_WEAK_PTR ? static_cast<Instance*>(CellPointer(c2)) : Tracked(c2);
          flags = FlagsOfCompare(first == second, std::less<const Instance*>()(first, second));
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_CMP_FLOAT) {
          TSR_TWO();
          const float difference = Float(c2) - Float(c1);
          flags = FlagsOfCompare(difference == 0.0f, difference < 0.0f);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_CMP_VECTOR) {
          TSR_TWO();
          const float* a = CellFloats(c1);
          const float* b = CellFloats(c2);
          flags = a[0] == b[0] && a[1] == b[1] && a[2] == b[2] ? FLAG_EQUAL : 0;
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_CMP_STRING) {
          TSR_TWO();
          const char* first = CellText(c1);
          const char* second = CellText(c2);
          if (first == second) {
            flags = FLAG_EQUAL;
          } else {
            flags = FlagsOfResult(
                std::strcmp(second != nullptr ? second : "", first != nullptr ? first : ""));
          }
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_ARRAY_LENGTH) {
          TSR_TWO();
          const Variable* array = TSR_VAR(1);
          uint32_t length = array != nullptr ? array->GetElementCount() : 0;
          if (array != nullptr && TypeWordKind(array->typeWord) == KIND_VECTOR) length /= 3;
          Word(c2) = length;
          TSR_FAST(kMultiOperandWords);
        }

        // Three-operand group: integers wrap, floats are 32-bit.
        TSR_HANDLER(OP_GET_INDEX) {
          TSR_THREE();
          const int32_t index = Int(c3);
          TSR_CHECK_INDEX(index, ElementLimit(TSR_VAR(1), nullptr));
          Word(c2) = Words(c1)[index];
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_SET_INDEX) {
          TSR_THREE();
          const int32_t index = Int(c3);
          TSR_CHECK_INDEX(index, ElementLimit(TSR_VAR(2), nullptr));
          Words(c2)[index] = Word(c1);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_GET_ELEMENT) {
          TSR_THREE();
          const int32_t index = Int(c3);
          TSR_CHECK_INDEX(index, ElementLimit(TSR_VAR(1), TSR_VAR(2)));
          GetElement(this, c1, TSR_VAR(1), c2, TSR_VAR(2), static_cast<uint32_t>(index));
          TSR_NEXT(kMultiOperandWords);
        }
        TSR_HANDLER(OP_SET_ELEMENT) {
          TSR_THREE();
          const int32_t index = Int(c3);
          TSR_CHECK_INDEX(index, ElementLimit(TSR_VAR(2), TSR_VAR(1)));
          SetElement(this, c1, TSR_VAR(1), c2, TSR_VAR(2), static_cast<uint32_t>(index));
          TSR_NEXT(kMultiOperandWords);
        }
        TSR_HANDLER(OP_MOD) {
          TSR_THREE();
          const int32_t divisor = Int(c2);
          if (divisor == 0) {
            Error("Division by zero", 1);
            TSR_NEXT(kMultiOperandWords);
          }
          // The most negative integer by -1 traps in hardware; its remainder is 0.
          Int(c3) = divisor == -1 ? 0 : Int(c1) % divisor;
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_ADD) {
          TSR_THREE();
          Word(c3) = Word(c2) + Word(c1);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_FADD) {
          TSR_THREE();
          Float(c3) = Float(c2) + Float(c1);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_VADD) {
          TSR_THREE();
          const float* a = CellFloats(c1);
          const float* b = CellFloats(c2);
          float* out = CellFloats(c3);
          const float x = b[0] + a[0], y = b[1] + a[1], z = b[2] + a[2];
          out[0] = x;
          out[1] = y;
          out[2] = z;
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_CONCAT) {
          TSR_THREE();
          ConcatStrings(CellText(c1), CellText(c2), c3);
          TSR_NEXT(kMultiOperandWords);
        }
        TSR_HANDLER(OP_AND) {
          TSR_THREE();
          const int32_t result = Int(c2) & Int(c1);
          Int(c3) = result;
          flags = FlagsOfResult(result);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_OR) {
          TSR_THREE();
          const int32_t result = Int(c2) | Int(c1);
          Int(c3) = result;
          flags = FlagsOfResult(result);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_XOR) {
          TSR_THREE();
          Word(c3) = Word(c2) ^ Word(c1);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_SHL) {
          TSR_THREE();
          Word(c3) = Word(c1) << (Word(c2) & 31);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_SAR) {
          TSR_THREE();
          Int(c3) = Int(c1) >> (Word(c2) & 31);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_SUB) {
          TSR_THREE();
          Word(c3) = Word(c1) - Word(c2);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_FSUB) {
          TSR_THREE();
          Float(c3) = Float(c1) - Float(c2);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_VSUB) {
          TSR_THREE();
          const float* a = CellFloats(c1);
          const float* b = CellFloats(c2);
          float* out = CellFloats(c3);
          const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
          out[0] = x;
          out[1] = y;
          out[2] = z;
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_MUL) {
          TSR_THREE();
          Word(c3) = Word(c2) * Word(c1);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_FMUL) {
          TSR_THREE();
          Float(c3) = Float(c2) * Float(c1);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_CROSS) {
          TSR_THREE();
          const float* a = CellFloats(c1);
          const float* b = CellFloats(c2);
          float* out = CellFloats(c3);
          const float x = a[1] * b[2] - b[1] * a[2];
          const float y = b[0] * a[2] - a[0] * b[2];
          const float z = a[0] * b[1] - b[0] * a[1];
          out[0] = x;
          out[1] = y;
          out[2] = z;
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_VSCALE) {
          TSR_THREE();
          const float* a = CellFloats(c1);
          const float scale = Float(c2);
          float* out = CellFloats(c3);
          const float x = a[0] * scale, y = a[1] * scale, z = a[2] * scale;
          out[0] = x;
          out[1] = y;
          out[2] = z;
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_DOT) {
          TSR_THREE();
          const float* a = CellFloats(c1);
          const float* b = CellFloats(c2);
          Float(c3) = b[0] * a[0] + b[1] * a[1] + b[2] * a[2];
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_DIV) {
          TSR_THREE();
          const int32_t divisor = Int(c2);
          if (divisor == 0) {
            Error("Division by zero", 1);
            TSR_NEXT(kMultiOperandWords);
          }
          // The most negative integer by -1 traps in hardware; its wrapped quotient is itself.
          Word(c3) = divisor == -1 ? 0u - Word(c1) : static_cast<uint32_t>(Int(c1) / divisor);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(OP_FDIV) {
          TSR_THREE();
          const float divisor = Float(c2);
          if (divisor == 0.0f) {
            Error("Division by zero", 1);
            TSR_NEXT(kMultiOperandWords);
          }
          Float(c3) = Float(c1) / divisor;
          TSR_FAST(kMultiOperandWords);
        }

        // Prepared forms.
        TSR_HANDLER(kPreparedMov4) {
          TSR_P2();
          Word(c2) = Word(c1);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(kPreparedMov8) {
          TSR_P2();
          std::memcpy(c2, c1, 8);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(kPreparedInc) {
          TSR_P1();
          Word(c1) += 1;
          TSR_FAST(kOneOperandWords);
        }
        TSR_HANDLER(kPreparedDec) {
          TSR_P1();
          Word(c1) -= 1;
          TSR_FAST(kOneOperandWords);
        }
        TSR_HANDLER(kPreparedLoadImm) {
          if (void* cell = TSR_PCELL(2)) {
            Word(cell) = ip[1];
            TSR_FAST(InstructionLength(word) / 4);
          }
          TSR_NEXT(InstructionLength(word) / 4);
        }
        TSR_HANDLER(kPreparedAdd) {
          TSR_P3();
          Word(c3) = Word(c2) + Word(c1);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(kPreparedSub) {
          TSR_P3();
          Word(c3) = Word(c1) - Word(c2);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(kPreparedMul) {
          TSR_P3();
          Word(c3) = Word(c2) * Word(c1);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(kPreparedFadd) {
          TSR_P3();
          Float(c3) = Float(c2) + Float(c1);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(kPreparedFsub) {
          TSR_P3();
          Float(c3) = Float(c1) - Float(c2);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(kPreparedFmul) {
          TSR_P3();
          Float(c3) = Float(c2) * Float(c1);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(kPreparedCmpInt) {
          TSR_P2();
          flags = FlagsOfCompare(Int(c2) == Int(c1), Int(c2) < Int(c1));
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(kPreparedCmpFloat) {
          TSR_P2();
          const float difference = Float(c2) - Float(c1);
          flags = FlagsOfCompare(difference == 0.0f, difference < 0.0f);
          TSR_FAST(kMultiOperandWords);
        }
        TSR_HANDLER(kPreparedCmpIntJge) {
          TSR_COMPARE_JUMP((flags & FLAG_LESS) == 0);
        }
        TSR_HANDLER(kPreparedCmpIntJgt) {
          TSR_COMPARE_JUMP(flags == 0);
        }
        TSR_HANDLER(kPreparedCmpIntJle) {
          TSR_COMPARE_JUMP((flags & (FLAG_LESS | FLAG_EQUAL)) != 0);
        }
        TSR_HANDLER(kPreparedCmpIntJlt) {
          TSR_COMPARE_JUMP(flags == FLAG_LESS);
        }
        TSR_HANDLER(kPreparedCmpIntJeq) {
          TSR_COMPARE_JUMP(flags == FLAG_EQUAL);
        }
        TSR_HANDLER(kPreparedCmpIntJne) {
          TSR_COMPARE_JUMP((flags & FLAG_EQUAL) == 0);
        }

        TSR_HANDLER(kHandlerDefault)
        // Unassigned opcodes take their group's length; the operand groups still resolve
        // their operands (with the group's null rule).
        if (opcode < kFirstOneOperandOp) TSR_NEXT(InstructionLength(word) / 4);
        if (opcode < kFirstTwoOperandOp) TSR_NEXT(kOneOperandWords);
        {
          TSR_THREE();
          TSR_FAST(kMultiOperandWords);
        }
      }
    }

  leave_frame:
    // OP_RETURN and run state 2: leave the running function as if it had returned.
    TSR_STORE_IP();
    frame = LeaveFrame(thread);
    if (thread->frameCount <= stop_depth) return;
    TSR_ENTER(frame->instructionPointer + InstructionLength(*frame->instructionPointer) / 4);
  }

#undef TSR_COMPARE_JUMP
#undef TSR_P3
#undef TSR_P2
#undef TSR_P1
#undef TSR_PCELL
#undef TSR_DISPATCH
#undef TSR_HANDLER
#undef TSR_ORIGINAL
#undef TSR_ENTER
#undef TSR_STORE_IP
#undef TSR_FLUSH_COUNT
#undef TSR_CHECK_INDEX
#undef TSR_VAR
#undef TSR_THREE
#undef TSR_TWO
#undef TSR_ONE
#undef TSR_CELL
#undef TSR_FAST
#undef TSR_NEXT
}

}  // namespace tsr
