#pragma once
// A page of voice commands: a 12-byte header and a payload of commands back to back, each a u32
// opcode and its fixed-size argument block (little-endian, nothing between them).

#include <cstdint>

namespace tsr {

inline constexpr uint32_t kCommandPageBytes = 1024;
inline constexpr uint32_t kCommandPayloadBytes = 1012;
// A command is placed only while writeOffset + size stays at or below this, so the payload's
// last byte is never used.
inline constexpr uint32_t kCommandPayloadLimit = 1011;

struct AudioCommandPage {
  uint32_t command_count;
  uint32_t write_offset;
  uint32_t read_offset;
  uint8_t payload[kCommandPayloadBytes];
};
static_assert(sizeof(AudioCommandPage) == kCommandPageBytes);

// A new page from the heap with its header zeroed, or null when the heap refuses (no retry:
// the caller drops the command).
AudioCommandPage* AllocateCommandPage();
void FreeCommandPage(AudioCommandPage* page);

}  // namespace tsr
