#pragma once
// The animation expression language's value types, its bytecode and the handle of one compiled
// expression. Every value is one 32-bit cell; only the compiler knows its type. The code is one
// opcode byte per instruction ending in one Halt; operands come in order from the data words.

#include <cstdint>

namespace tsr {

enum AnimExprType : uint8_t {
  kAnimExprNone = 0,
  kAnimExprBool = 17,
  kAnimExprInt = 18,
  kAnimExprFloat = 19,
  kAnimExprString = 20,
  kAnimExprBoolVar = 33,
  kAnimExprIntVar = 34,
  kAnimExprFloatVar = 35,
  kAnimExprCmdVar = 36,
  kAnimExprBoolLocal = 65,
  kAnimExprIntLocal = 66,
  kAnimExprFloatLocal = 67,
  kAnimExprStringLocal = 68,
};

inline constexpr uint8_t kAnimExprValueBit = 16;
inline constexpr uint8_t kAnimExprGraphRefBit = 32;
inline constexpr uint8_t kAnimExprLocalRefBit = 64;

enum AnimExprOpcode : uint8_t {
  Halt = 0,
  Nop,
  Data,
  Function,
  FunctionCall,
  CtxFunction,
  JumpIfZero,
  JumpIfNonZero,
  Jump,
  PopStack,
  ICmdIsSet,
  ICmdParam,
  ICmdParamA,
  ICmdParamB,
  ICmdParamC,
  ICmdParamD,
  FCmdParam,
  BVarChanged,
  IVarChanged,
  FVarChanged,
  IVarI,
  IVarB,
  FVar,
  IVarIDiff,
  IVarBDiff,
  FVarDiff,
  ITagIsSet,
  IEventIsSet,
  FDeltaTime,
  FLowerTime,
  FLowerRTime,
  FRemainingTime,
  IRemainingTimeLess,
  INeg_I,
  INot_I,
  FNeg_F,
  FFromInt_I,
  IFromFloat_F,
  IAdd_II,
  ISub_II,
  IMul_II,
  IDiv_II,
  FAdd_FF,
  FSub_FF,
  FMul_FF,
  FDiv_FF,
  IAnd_II,
  IOr_II,
  ICmpLT_II,
  ICmpLQ_II,
  ICmpEQ_II,
  ICmpNE_II,
  ICmpGQ_II,
  ICmpGT_II,
  ICmpLT_FF,
  ICmpLQ_FF,
  ICmpEQ_FF,
  ICmpNE_FF,
  ICmpGQ_FF,
  ICmpGT_FF,
  IAsgn,
  ILVar,
};
inline constexpr uint32_t kAnimExprOpcodeCount = 62;

// The machine's fixed sizes: the code the compiler accepts never needs more.
inline constexpr uint32_t kAnimExprStackCells = 32;
inline constexpr uint32_t kAnimExprLocalCount = 32;
// How deep expression functions may call each other.
inline constexpr uint32_t kAnimExprMaxCallNesting = 16;

const char* AnimExprTypeName(uint8_t type);
const char* AnimExprOpcodeName(uint8_t opcode);
uint32_t AnimExprOperandCount(uint8_t opcode);

// The handle of one compiled expression; the code and data belong to the graph's store.
struct AnimExpr {
  const uint8_t* code = nullptr;
  const uint32_t* data = nullptr;
  uint8_t resultType = kAnimExprInt;
  // The most stack cells a run takes, nested calls included, and how deep its calls of
  // expression functions go: the compiler checks both against the machine's limits.
  uint8_t maxDepth = 0;
  uint8_t callDepth = 0;
  uint32_t codeSize = 0;
  uint32_t dataCount = 0;

  AnimExpr() = default;
  explicit AnimExpr(uint8_t result_type) { InitTyped(result_type); }
  AnimExpr(const AnimExpr& other) = default;
  AnimExpr& operator=(const AnimExpr& other) = default;
  AnimExpr(AnimExpr&& other) noexcept : AnimExpr(other) { other.Reset(); }
  AnimExpr& operator=(AnimExpr&& other) noexcept {
    if (this != &other) {
      *this = static_cast<const AnimExpr&>(other);
      other.Reset();
    }
    return *this;
  }

  void InitTyped(uint8_t result_type) {
    Clear();
    resultType = result_type;
  }
  // Empties the handle; the type stays.
  void Clear() {
    code = nullptr;
    data = nullptr;
    codeSize = dataCount = 0;
    maxDepth = callDepth = 0;
  }
  void Set(const uint8_t* code_bytes, uint32_t code_size, const uint32_t* data_words,
           uint32_t data_count) {
    code = code_bytes;
    codeSize = code_size;
    data = data_words;
    dataCount = data_count;
  }
  bool IsEmpty() const { return code == nullptr; }

 private:
  // A moved-from handle is empty and int.
  void Reset() { InitTyped(kAnimExprInt); }
};

}  // namespace tsr
