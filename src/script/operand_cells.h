#pragma once
// The interpreter's fast path to an operand's value cell: an ordinary operand is two loads and an
// add; only member operands (an instance read first) leave the line.

#include <cstdint>

#include "script/bytecode.h"
#include "script/script_types.h"

namespace tsr {

// The member's storage in the instance the operand's place holds; null, with the VM exception
// raised on CurrentScriptVM, when that instance is null.
void* ResolveMemberOperand(const OperandEntry& entry);

inline void* OperandCell(const OperandEntry& entry) {
  char* const storage = static_cast<char*>(*entry.base);
  if (__builtin_expect(entry.isMember == 0, 1)) return storage + uint32_t{entry.slot} * 8u;
  return ResolveMemberOperand(entry);
}

}  // namespace tsr
