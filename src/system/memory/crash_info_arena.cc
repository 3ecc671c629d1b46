#include "system/memory/crash_info_arena.h"

#include <cstring>

namespace tsr {
namespace {

// Zero at start; no constructor runs, so a fatal error during static
// initialisation can still record its message.
CrashInfoArena g_crash_info_arena;

}  // namespace

CrashInfoArena& GetCrashInfoArena() {
  return g_crash_info_arena;
}

uint32_t CrashInfoArena::SetText(uint32_t field, std::string_view text, bool terminate) {
  if (field >= kFieldCount) return 0;
  CrashInfoText& slot = fields_[field];
  const uint16_t bit = static_cast<uint16_t>(1u << field);
  if (slot.text != nullptr) {
    // The old copy's own terminator goes with it, whatever this call asks for.
    uint32_t old_bytes = slot.length + ((terminated_fields_ & bit) != 0 ? 1 : 0);
    RemoveText(static_cast<uint32_t>(slot.text - text_area_), old_bytes);
    slot = CrashInfoText{nullptr, 0};
    terminated_fields_ = static_cast<uint16_t>(terminated_fields_ & ~bit);
  }
  const uint32_t room = kTextAreaSize - used_;
  if (text.size() + (terminate ? 1 : 0) > room) return room;
  const uint32_t need = static_cast<uint32_t>(text.size()) + (terminate ? 1 : 0);

  char* copy = text_area_ + used_;
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  if (terminate) {
    copy[text.size()] = '\0';
    terminated_fields_ = static_cast<uint16_t>(terminated_fields_ | bit);
  }
  slot = CrashInfoText{copy, static_cast<uint32_t>(text.size())};
  used_ += need;
  return need;
}

void CrashInfoArena::RemoveText(uint32_t position, uint32_t count) {
  const char* removed_end = text_area_ + position + count;
  std::memmove(text_area_ + position, removed_end, used_ - position - count);
  used_ -= count;
  for (CrashInfoText& slot : fields_) {
    if (slot.text != nullptr && slot.text >= removed_end) slot.text -= count;
  }
}

}  // namespace tsr
