/*
 * Turns type and opcode bytes into text and tells how many data words each instruction consumes.
 * The three functions are plain lookups that share no state and accept any byte: an unknown value
 * gives "ERROR" or 0 instead of failing. Two of them depend on the numeric order of the opcode
 * enum, one through a table indexed by it and the other through range tests, so an opcode that is
 * added or moved must be checked against both.
 */
#include "animation/runtime/anim_expr.h"

namespace tsr {

// The whole byte is compared, not its value, graph or local bits, so only these eight exact values
// have a name. kAnimExprFloatVar is 35 and gives "floatVar", while kAnimExprNone (0) and the local
// types (65 to 68) reach the default.
const char* AnimExprTypeName(uint8_t type) {
  switch (type) {
    case kAnimExprBool:
      return "bool";
    case kAnimExprInt:
      return "int";
    case kAnimExprFloat:
      return "float";
    case kAnimExprString:
      return "string";
    case kAnimExprBoolVar:
      return "boolVar";
    case kAnimExprIntVar:
      return "intVar";
    case kAnimExprFloatVar:
      return "floatVar";
    case kAnimExprCmdVar:
      return "cmdVar";
    default:
      return "ERROR";
  }
}

// The opcode is the index, so the table has to follow the enum order: IVarI is 20 and picks the
// 21st string. With the size fixed by kAnimExprOpcodeCount, one name too many does not compile,
// but one too few leaves a null pointer in the last place. The strings are literals, so the caller
// must not free them.
const char* AnimExprOpcodeName(uint8_t opcode) {
  static constexpr const char* kNames[kAnimExprOpcodeCount] = {"Halt = 0",
                                                               "Nop",
                                                               "Data",
                                                               "Function",
                                                               "FunctionCall",
                                                               "CtxFunction",
                                                               "JumpIfZero",
                                                               "JumpIfNonZero",
                                                               "Jump",
                                                               "PopStack",
                                                               "ICmdIsSet",
                                                               "ICmdParam",
                                                               "ICmdParamA",
                                                               "ICmdParamB",
                                                               "ICmdParamC",
                                                               "ICmdParamD",
                                                               "FCmdParam",
                                                               "BVarChanged",
                                                               "IVarChanged",
                                                               "FVarChanged",
                                                               "IVarI",
                                                               "IVarB",
                                                               "FVar",
                                                               "IVarIDiff",
                                                               "IVarBDiff",
                                                               "FVarDiff",
                                                               "ITagIsSet",
                                                               "IEventIsSet",
                                                               "FDeltaTime",
                                                               "FLowerTime",
                                                               "FLowerRTime",
                                                               "FRemainingTime",
                                                               "IRemainingTimeLess",
                                                               "INeg_I",
                                                               "INot_I",
                                                               "FNeg_F",
                                                               "FFromInt_I",
                                                               "IFromFloat_F",
                                                               "IAdd_II",
                                                               "ISub_II",
                                                               "IMul_II",
                                                               "IDiv_II",
                                                               "FAdd_FF",
                                                               "FSub_FF",
                                                               "FMul_FF",
                                                               "FDiv_FF",
                                                               "IAnd_II",
                                                               "IOr_II",
                                                               "ICmpLT_II",
                                                               "ICmpLQ_II",
                                                               "ICmpEQ_II",
                                                               "ICmpNE_II",
                                                               "ICmpGQ_II",
                                                               "ICmpGT_II",
                                                               "ICmpLT_FF",
                                                               "ICmpLQ_FF",
                                                               "ICmpEQ_FF",
                                                               "ICmpNE_FF",
                                                               "ICmpGQ_FF",
                                                               "ICmpGT_FF",
                                                               "IAsgn",
                                                               "ILVar"};
  // ILVar (61) is the last opcode that reads the table; 62 and above would index past its end.
  return opcode < kAnimExprOpcodeCount ? kNames[opcode] : "ERROR";
}

// Code and data are separate streams, so a walk over the code must advance its data position by
// this count at each opcode; a wrong count shifts every later operand. Data, Data, IAdd_II, Halt
// takes 1 + 1 + 0 + 0 = 2 words.
uint32_t AnimExprOperandCount(uint8_t opcode) {
  if (opcode == JumpIfZero || opcode == JumpIfNonZero || opcode == Jump) return 2;
  // The ranges cover 2 to 5 and 10 to 27. PopStack (9) lies between the jumps and the second range
  // and falls to 0, as do IRemainingTimeLess (32) and IAsgn (60). An opcode inserted inside a
  // range gets one operand without an edit here.
  if ((opcode >= Data && opcode <= CtxFunction) || (opcode >= ICmdIsSet && opcode <= IEventIsSet) ||
      opcode == ILVar) {
    return 1;
  }
  return 0;
}

}  // namespace tsr
