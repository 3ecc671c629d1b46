#pragma once
// The interpreter's fast path to an operand's value cell: an ordinary operand is two loads and an
// add; only member operands (an instance read first) leave the line.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "script/interpreter/bytecode.h"
#include "script/types/script_types.h"

namespace tsr {

// The member's storage in the instance the operand's place holds; null, with the VM exception
// raised on CurrentScriptVM, when that instance is null.
void* ResolveMemberOperand(const OperandEntry& entry);

// The entry's position fields (memberSlot, slot, isMember) in one load: the interpreter's hot
// path reads them together.
inline uint64_t OperandPositionWord(const OperandEntry& entry) {
  uint64_t word;
  std::memcpy(&word, &entry.memberSlot, sizeof(word));
  return word;
}
inline constexpr uint64_t kPositionMemberMask = uint64_t{0xFF} << 32;
inline uint32_t PositionSlot(uint64_t position) {
  return static_cast<uint32_t>(position >> 16) & 0xFFFF;
}
static_assert(offsetof(OperandEntry, slot) == offsetof(OperandEntry, memberSlot) + 2 &&
                  offsetof(OperandEntry, isMember) == offsetof(OperandEntry, memberSlot) + 4 &&
                  offsetof(OperandEntry, memberSlot) + 8 <= sizeof(OperandEntry),
              "the position fields lie in one 8-byte word");

// An operand known not to be a member operand, from its position word.
inline void* PlainOperandCell(const OperandEntry& entry, uint64_t position) {
  return static_cast<char*>(*entry.base) + PositionSlot(position) * 8u;
}

inline void* OperandCell(const OperandEntry& entry) {
  char* const storage = static_cast<char*>(*entry.base);
  if (__builtin_expect(entry.isMember == 0, 1)) return storage + uint32_t{entry.slot} * 8u;
  return ResolveMemberOperand(entry);
}

}  // namespace tsr
