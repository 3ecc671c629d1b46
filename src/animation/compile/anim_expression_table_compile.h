#pragma once
// The compile of an expression table into a graph's functions: one per entry of Expressions,
// in table order, named by its object name. A function may call only the functions before it:
// a call of itself or of a later one is an unknown identifier, so no call can recurse, which
// the machine's one shared stack could not hold.

#include <cstdint>

namespace tsr {

class AnimCompileContext;
class BaseContainer;

// Functions of one table: a file gives the count.
inline constexpr uint32_t kAnimMaxTableFunctions = 1024;

// Appends the table's functions to the functions of the context's graph, their code to its
// store; false, with errors in the context, when the table is of another class or a function
// does not compile.
bool CompileAnimExpressionTable(const BaseContainer& table, AnimCompileContext& context);

}  // namespace tsr
