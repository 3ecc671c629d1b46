#pragma once
// The crash-information record: a few texts that a crash dump carries, packed
// into one fixed text area. Process-wide, static and empty at start.

#include <cstdint>
#include <string_view>

namespace tsr {

struct CrashInfoText {
  const char* text;
  uint32_t length;  // without the terminating NUL, when there is one
};

class CrashInfoArena {
 public:
  static constexpr uint32_t kFieldCount = 16;
  static constexpr uint32_t kTextAreaSize = 131072;
  // The field that receives the fatal-error message.
  static constexpr uint32_t kFatalMessageField = 0;

  // Replaces the field's text with a copy of `text`, NUL-terminated when
  // `terminate` is set. Returns the bytes used, or the room left when the
  // text does not fit; the field is then empty.
  uint32_t SetText(uint32_t field, std::string_view text, bool terminate);

  // Removes `count` bytes at `position` of the text area; later texts move
  // down and their fields follow.
  void RemoveText(uint32_t position, uint32_t count);

  const CrashInfoText& field(uint32_t index) const { return fields_[index]; }
  uint32_t used() const { return used_; }

 private:
  CrashInfoText fields_[kFieldCount];
  uint16_t terminated_fields_;  // bit i: field i's copy ends in a NUL
  uint32_t used_;
  char text_area_[kTextAreaSize];
};

CrashInfoArena& GetCrashInfoArena();

}  // namespace tsr
