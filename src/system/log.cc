/*
 * Builds each log message as a single line in a stack buffer and writes it to a console stream.
 * LogPrintf filters by level first, so a dropped message costs no formatting. FormatPrefix then
 * fills the front of the buffer, the message text is formatted directly behind it, and OutputLine
 * sends the finished bytes. Calls share nothing but constants, so no lock is taken here.
 */
#include "system/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace tsr {
namespace {

constexpr uint32_t kMinimumLevel = NORMAL;
constexpr size_t kLineBufferSize = 16384;
constexpr size_t kCategoryWidth = 10;

// Indexed by LogCategory value, so the order must match the enum.
constexpr const char* kCategoryNames[] = {
    "",         "DEFAULT",  "ENGINE",    "RENDER",      "PHYSICS",   "AUDIO",     "AI",
    "GUI",      "ENTITY",   "SCRIPT",    "ANIMATION",   "PROFILING", "WORLD",     "INIT",
    "MATERIAL", "MEMORY",   "RESOURCES", "NETWORK",     "RPL",       "INVENTORY", "SPAWN",
    "LOOT",     "WEAPON",   "PLAYER",    "PATHFINDING", "TERRAIN",   "VEHICLE",   "INPUT",
    "BACKEND",  "PLATFORM",
};

const char* LevelTag(uint32_t level) {
  switch (level) {
    case SPAM:
      return "(S): ";
    case VERBOSE:
      return "(V): ";
    case DEBUG:
      return "(D): ";
    case NORMAL:
      return "   : ";
    case WARNING:
      return "(W): ";
    case ERROR:
      return "(E): ";
    case FATAL:
      return "(F): ";
    default:
      return "";
  }
}

// Writes the category name padded to its column and the level tag; returns
// the prefix length.
size_t FormatPrefix(char* line, uint32_t level, int32_t category) {
  const char* name = GetLogCategoryName(category == 0 ? DEFAULT : category);
  size_t length = std::strlen(name);
  // DEFAULT gets three blanks, for a prefix of 15 characters; PATHFINDING has 11 letters, gets
  // none and pushes its tag one column right.
  std::memcpy(line, name, length);
  while (length < kCategoryWidth) line[length++] = ' ';
  const char* tag = LevelTag(level);
  size_t tag_length = std::strlen(tag);
  std::memcpy(line + length, tag, tag_length);
  return length + tag_length;
}

void OutputLine(uint32_t level, const char* line, size_t length) {
  std::FILE* stream = level >= WARNING ? stderr : stdout;
  std::fwrite(line, 1, length, stream);
}

}  // namespace

const char* GetLogCategoryName(int32_t category) {
  constexpr int32_t count = sizeof kCategoryNames / sizeof kCategoryNames[0];
  return category > 0 && category < count ? kCategoryNames[category] : "";
}

void LogPrintf(uint32_t level, int32_t category, const char* format, ...) {
  if (level <= DEBUG || level < kMinimumLevel) return;
  char line[kLineBufferSize];
  size_t prefix = FormatPrefix(line, level, category);
  // One byte stays free so that a newline always fits after the text.
  va_list arguments;
  va_start(arguments, format);
  int written = std::vsnprintf(line + prefix, kLineBufferSize - 1 - prefix, format, arguments);
  va_end(arguments);
  if (written <= 0) return;
  // vsnprintf returns the untruncated length, which may exceed the buffer, so the stored text is
  // measured instead.
  size_t length = prefix + std::strlen(line + prefix);
  // A text starting with a NUL, such as %c given 0, has a positive count yet adds nothing.
  if (length == prefix) return;
  if (line[length - 1] != '\n') line[length++] = '\n';
  OutputLine(level, line, length);
}

}  // namespace tsr
