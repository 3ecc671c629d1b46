#include "system/info/computer_name.h"

#include <limits.h>

#include <cstring>

#include "platform/process/host_name.h"

namespace tsr {
namespace {

// The bytes of a UTF-8 sequence that starts with `lead`; 1 for a byte that starts none.
uint32_t SequenceLength(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// The longest prefix of at most `limit` bytes of `text` (which has more) that ends on a
// character boundary: a multi-byte sequence the limit would cut is left out whole.
uint32_t CharacterBoundaryBefore(const char* text, uint32_t limit) {
  // The last character's lead byte lies at most three continuation bytes back.
  uint32_t lead = limit - 1;
  while (lead > 0 && limit - lead < 4 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) {
    --lead;
  }
  const uint32_t length = SequenceLength(static_cast<unsigned char>(text[lead]));
  return lead + length > limit ? lead : limit;
}

}  // namespace

namespace system_info_internal {

void AssignComputerName(const char* name, FixedString32& out) {
  // The name is read into 32 bytes with room for 30 characters; a longer one
  // is cut to 28 and marked with "...".
  constexpr uint32_t kLongestWhole = 30;
  constexpr uint32_t kCutLength = 28;
  out = "Unknown";
  if (name == nullptr || name[0] == '\0') return;
  uint32_t length = static_cast<uint32_t>(strnlen(name, kLongestWhole + 1));
  if (length <= kLongestWhole) {
    out = name;
    return;
  }
  out.Assign(name, CharacterBoundaryBefore(name, kCutLength));
  out.Append("...");
}

}  // namespace system_info_internal

void GetComputerNameString(FixedString32& out) {
  char name[HOST_NAME_MAX + 1];
  bool read = platform::GetHostName(name, sizeof name);
  system_info_internal::AssignComputerName(read ? name : nullptr, out);
}

}  // namespace tsr
