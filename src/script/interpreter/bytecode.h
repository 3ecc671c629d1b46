#pragma once
// The instruction set compiled script code is written in, and the two tables its operands and
// call sites index. A compiler and the interpreter share this contract, so every number here is
// fixed.
//
// Word 0 of an instruction: opcode in bits 0-6; for control instructions the length in 8-byte
// units in bits 7-11; an immediate in bits 13-31 (call-site index in 13-29 with bit 30 "weak
// instance" and bit 31 "static form", a signed 19-bit jump displacement in 4-byte units from the
// instruction, a type index, or a signed count/constant).

#include <cstdint>

#include "script/types/script_types.h"

namespace tsr {

enum Opcode : uint32_t {
  OP_STOP_THREAD = 2,
  OP_CALL_THREAD = 3,
  OP_CALL_NATIVE_DIRECT = 4,
  OP_CALL_METHOD_DIRECT = 5,
  OP_CALL_SCRIPT = 6,
  OP_CALL_NATIVE = 7,
  OP_RETURN = 8,
  OP_NEW = 9,
  OP_LOAD_IMM = 11,
  OP_JMP = 13,
  OP_JGE = 14,
  OP_JGT = 15,
  OP_JLE = 16,
  OP_JLT = 17,
  OP_JEQ = 18,
  OP_JNE = 19,
  // One operand.
  OP_DELETE = 21,
  OP_RELEASE = 22,
  OP_INC = 23,
  OP_DEC = 24,
  OP_PUSH4 = 25,
  OP_PUSH_REF = 26,
  OP_PUSH8_TWICE = 27,
  OP_PUSH_STRING = 28,
  OP_PUSH_VECTOR = 29,
  OP_PUSH8 = 30,
  OP_POP4 = 31,
  OP_POP_REF = 32,
  OP_POP8_COUNTED = 33,
  OP_POP_STRING = 34,
  OP_POP_VECTOR = 35,
  OP_POP8 = 36,
  // Two operands.
  OP_MOV4 = 38,
  OP_MOV8 = 39,
  OP_MOV_STRING = 40,
  OP_MOV_VECTOR = 41,
  OP_COPY_ARRAY = 42,
  OP_REF_FROM_WEAK = 43,
  OP_PTR_FROM_WEAK = 44,
  OP_REF_FROM_PTR = 45,
  OP_ITOF = 46,
  OP_FTOI = 47,
  OP_ITOB = 48,
  OP_GET_CONST_INDEX = 49,
  OP_SET_CONST_INDEX = 50,
  OP_NOT = 51,
  OP_CMP_INT = 52,
  OP_CMP_PTR = 53,
  OP_CMP_WEAK = 54,
  OP_CMP_PTR_WEAK = 55,
  OP_CMP_WEAK_PTR = 56,
  OP_CMP_FLOAT = 57,
  OP_CMP_VECTOR = 58,
  OP_CMP_STRING = 59,
  OP_ARRAY_LENGTH = 60,
  // Three operands.
  OP_GET_INDEX = 62,
  OP_SET_INDEX = 63,
  OP_GET_ELEMENT = 64,
  OP_SET_ELEMENT = 65,
  OP_MOD = 66,
  OP_ADD = 67,
  OP_FADD = 68,
  OP_VADD = 69,
  OP_CONCAT = 70,
  OP_AND = 71,
  OP_OR = 72,
  OP_XOR = 73,
  OP_SHL = 74,
  OP_SAR = 75,
  OP_SUB = 76,
  OP_FSUB = 77,
  OP_VSUB = 78,
  OP_MUL = 79,
  OP_FMUL = 80,
  OP_CROSS = 81,
  OP_VSCALE = 82,
  OP_DOT = 83,
  OP_DIV = 84,
  OP_FDIV = 85,
};

// Where each group of opcodes starts.
inline constexpr uint32_t kFirstOneOperandOp = 20;
inline constexpr uint32_t kFirstTwoOperandOp = 37;
inline constexpr uint32_t kFirstThreeOperandOp = 61;

inline constexpr uint32_t InstructionOpcode(uint32_t word) {
  return word & 0x7F;
}
// Control instructions: bytes, from the length field.
inline constexpr uint32_t InstructionLength(uint32_t word) {
  return ((word >> 7) & 0x1F) * 8;
}
inline constexpr int32_t InstructionImmediate(uint32_t word) {
  return static_cast<int32_t>(word) >> 13;
}
inline constexpr uint32_t CallSiteIndex(uint32_t word) {
  return (word >> 13) & 0x1FFFF;
}
inline constexpr uint32_t kWeakInstanceBit = 1u << 30;
inline constexpr uint32_t kStaticCallBit = 1u << 31;

// Compare flags of one interpreter activation.
inline constexpr uint8_t FLAG_LESS = 0x01;
inline constexpr uint8_t FLAG_EQUAL = 0x40;

// Where one operand's value lies: through `base` (a cell holding the start of the storage, such
// as the root's currentLocals) at `slot` 8-byte units; for a member operand that place holds an
// instance, and the value is the member at `memberSlot`.
struct OperandEntry {
  uint64_t reserved;
  void** base;
  Variable* variable;
  uint16_t memberSlot;
  uint16_t slot;
  uint8_t isMember;
};

struct CallSiteEntry {
  ScriptContext* context;
  uint16_t functionIndex;    // 1-based
  Class* type;               // non-virtual call: this class's functions; null otherwise
  uint32_t instanceOperand;  // 1 + operand index, 0 = none
};

// The five temporary kinds in the order of the live-temporaries word (4 bits each).
enum TempKind : uint32_t {
  kTempInt,
  kTempFloat,
  kTempObject,
  kTempString,
  kTempVector,
  kTempKinds
};
inline constexpr uint32_t LiveTempCount(uint32_t live_temps, uint32_t temp_kind) {
  return (live_temps >> (4 * temp_kind)) & 0xF;
}

}  // namespace tsr
