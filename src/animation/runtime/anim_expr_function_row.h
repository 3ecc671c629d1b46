#pragma once
// The row layout shared by the built-in math and context functions and by a graph's compiled
// expression functions: name, result, parameters, and how a call is emitted.

#include <cstdint>

namespace tsr {

class AnimEvalContext;

// A callback reads its arguments from consecutive cells (the first lowest) and writes one result.
using AnimExprMathCallback = void (*)(const uint32_t* arguments, uint32_t* result);
using AnimExprContextCallback = void (*)(const uint32_t* arguments, uint32_t* result,
                                         AnimEvalContext* context);

inline constexpr uint32_t kAnimExprMaxArguments = 4;
// Emit kind 1 calls the callback; any other value is an opcode emitted inline.
inline constexpr uint8_t kAnimExprEmitCall = 1;
// Context row flag: the function reads results that exist only after the children ran.
inline constexpr uint8_t kAnimExprPostEval = 1;

struct AnimExprFunctionRow {
  const char* name = nullptr;
  uint8_t resultType = 0;
  uint32_t argumentCount = 0;
  uint8_t argumentTypes[kAnimExprMaxArguments] = {};
  const char* argumentNames[kAnimExprMaxArguments] = {};
  uint8_t emitKind = kAnimExprEmitCall;
  uint8_t argsAsData = 0;
  AnimExprMathCallback math = nullptr;
  AnimExprContextCallback context = nullptr;
  uint8_t flags = 0;
};

}  // namespace tsr
