#pragma once
// What the engine learns about the machine: its name, its memory and the
// process's use of it, and text exchange through the clipboard.

#include <cstdint>

#include "system/strings/fixed_string.h"

namespace tsr {

// The system's memory totals, filled once per process.
struct SystemMemoryInfo {
  uint64_t total_physical;
  uint64_t total_virtual;
  uint64_t total_page_file;
  uint32_t page_size;
  uint32_t memory_load;  // percent of physical memory in use
};

// The current memory figures. The process's own two are 0 until the process
// query has been found by a GetSystemMemoryInfo call.
struct MemoryUsage {
  uint64_t available_physical;
  uint64_t available_virtual;
  uint64_t available_page_file;
  uint64_t working_set;
  uint64_t page_file_usage;
};

const SystemMemoryInfo& GetSystemMemoryInfo();
void GetMemoryUsage(MemoryUsage* usage);

// The computer's name: "Unknown" when the system cannot tell it, and a name of
// 31 characters or more cut to its first 28 and "...".
void GetComputerNameString(FixedString32& out);

// Puts a copy of `text` (null is the empty text) on the clipboard. 1 when it was
// set, 0 when the clipboard is unavailable.
int32_t SetClipboardText(const char* text);
// The clipboard's text, or the empty text when it holds none or its text takes
// kClipboardBlockLimit bytes or more with the NUL. The result stays valid until
// the next call.
const char* GetClipboardText();
inline constexpr uint64_t kClipboardBlockLimit = 1048576;

namespace system_info_internal {

// The computer-name rules over a name the system reported; null when it could
// not tell one.
void AssignComputerName(const char* name, FixedString32& out);

}  // namespace system_info_internal

}  // namespace tsr
