#pragma once
// CompiledControlTemplate: what a compiled graph knows of its control template: the commands,
// the variables (both also as (name id, index) pairs sorted by name id for lookups), the IK
// chains and the compiled expression functions. The graph compile fills it.

#include <cstdint>
#include <vector>

#include "animation/runtime/anim_expr.h"
#include "animation/runtime/anim_expr_function_row.h"

namespace tsr {

// Variable kinds of the control template; string variables cannot be used in expressions.
enum AnimVariableKind : uint8_t {
  kAnimVariableInt = 0,
  kAnimVariableFloat = 1,
  kAnimVariableString = 2,
  kAnimVariableBool = 3,
};

// One variable of the control template. The three value cells hold the kind's bits: an int, a
// float, a string's name id, or a bool in the low byte.
struct AnimVariableInfo {
  int32_t nameId = -1;
  uint8_t kind = kAnimVariableInt;
  uint32_t defaultValue = 0;
  uint32_t minValue = 0;
  uint32_t maxValue = 0;
  uint8_t synchronized = 0;
};

struct AnimCommandInfo {
  int32_t nameId = -1;
};

struct AnimIkChainInfo {
  int32_t nameId = -1;
};

struct AnimNameIndex {
  int32_t nameId;
  uint32_t index;
};

// A function of the graph's expression table: its code and its signature.
struct AnimExprFunction {
  AnimExpr expr;
  AnimExprFunctionRow signature;
};

struct CompiledControlTemplate {
  std::vector<AnimCommandInfo> commands;
  std::vector<AnimNameIndex> commandsByName;
  std::vector<AnimVariableInfo> variables;
  std::vector<AnimNameIndex> variablesByName;
  std::vector<AnimIkChainInfo> ikChains;
  std::vector<AnimExprFunction> functions;

  const AnimCommandInfo* GetCommandEntry(uint32_t index) const {
    return index < commands.size() ? &commands[index] : nullptr;
  }
  // The index of a variable or command by name id, or -1.
  int32_t FindVariable(int32_t name_id) const;
  int32_t FindCommand(int32_t name_id) const;
  // Appends and keeps the sorted pairs in order.
  uint32_t AddVariable(int32_t name_id, uint8_t kind);
  uint32_t AddCommand(int32_t name_id);
};

}  // namespace tsr
