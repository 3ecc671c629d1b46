#pragma once
// The interpreter's executed form of a function's code: a copy of the instruction words, laid out
// word for word like the original, in which the frequent instructions are rewritten so that they
// run with fewer loads: operands of the running function's local block become byte offsets into
// it, and a compare followed by a conditional jump becomes one instruction. The original code
// stays what frames point at, call-stack texts show and debug lines map; a position in one form
// is the same word offset in the other.
//
// A function's form is made at its first call and kept until the function goes. Relinking points
// the function at other code: the next call makes a new form, and the old one stays alive, since
// an activation further down the native stack may still run it.

#include <cstdint>

#include "script/types/script_types.h"

namespace tsr {

// Opcodes of the rewritten instructions. They take numbers the instruction set leaves unassigned
// (86-127); the interpreter reads them only in a prepared copy, where every original instruction
// with such an opcode is rewritten to 61, which does the same.
enum PreparedOpcode : uint32_t {
  kPreparedMov4 = 86,
  kPreparedMov8,
  kPreparedInc,
  kPreparedDec,
  kPreparedLoadImm,
  kPreparedAdd,
  kPreparedSub,
  kPreparedMul,
  kPreparedFadd,
  kPreparedFsub,
  kPreparedFmul,
  kPreparedCmpInt,
  kPreparedCmpFloat,
  // OP_CMP_INT followed by the conditional jump: word 3 holds the jump's displacement (from the
  // jump's word 0) in bits 8-31 and its length in words in bits 0-7.
  kPreparedCmpIntJge,
  kPreparedCmpIntJgt,
  kPreparedCmpIntJle,
  kPreparedCmpIntJlt,
  kPreparedCmpIntJeq,
  kPreparedCmpIntJne,
  kPreparedOpcodeEnd,
};
static_assert(kPreparedOpcodeEnd <= 128, "prepared opcodes fit the 7-bit opcode field");

// A rewritten operand word: a byte offset into the running local block; with kPreparedBaseOperand
// the index of the form's base operand (an ordinary operand outside the local block); with
// kPreparedTableOperand the operand's index in the context's operand table (a member operand,
// resolved as the original does).
inline constexpr uint32_t kPreparedTableOperand = 0x80000000u;
inline constexpr uint32_t kPreparedBaseOperand = 0x40000000u;
inline constexpr uint32_t kPreparedOperandKinds = kPreparedTableOperand | kPreparedBaseOperand;

// An ordinary operand as its entry gives it: the storage start read through `base` at run time.
struct PreparedBaseOperand {
  void** base;
  uint32_t offset;
};

struct PreparedCode {
  // The code this form was made from; null words = the code could not be prepared (a jump into
  // an instruction, code outside its context's pool, no end found): it runs as it is.
  const uint32_t* code = nullptr;
  ScriptContext* root = nullptr;
  uint32_t* words = nullptr;
  uint32_t wordCount = 0;
  PreparedBaseOperand* bases = nullptr;
  // A form made for code the function no longer points at; freed with the function.
  PreparedCode* superseded = nullptr;
};

// The function's form for its current code, made when missing or made for other code. Null for
// a function without code.
const PreparedCode* PrepareFunction(Funct* funct);

// Frees the function's forms (the function is going).
void FreePreparedCode(Funct* funct);

}  // namespace tsr
