#pragma once
// The engine log's entry: one formatted line per message, with the category
// name and a level tag, on standard output or standard error.

#include <cstdint>

namespace tsr {

enum LogLevel : uint32_t {
  SPAM = 1,
  VERBOSE = 2,
  DEBUG = 4,
  NORMAL = 8,
  WARNING = 16,
  ERROR = 32,
  FATAL = 64,
};

// 0 in a call means the category is inherited (DEFAULT when nothing is open).
enum LogCategory : int32_t {
  DEFAULT = 1,
  ENGINE = 2,
  RENDER = 3,
  PHYSICS = 4,
  AUDIO = 5,
  AI = 6,
  GUI = 7,
  ENTITY = 8,
  SCRIPT = 9,
  ANIMATION = 10,
  PROFILING = 11,
  WORLD = 12,
  INIT = 13,
  MATERIAL = 14,
  MEMORY = 15,
  RESOURCES = 16,
  NETWORK = 17,
  RPL = 18,
  INVENTORY = 19,
  SPAWN = 20,
  LOOT = 21,
  WEAPON = 22,
  PLAYER = 23,
  PATHFINDING = 24,
  TERRAIN = 25,
  VEHICLE = 26,
  INPUT = 27,
  BACKEND = 28,
  PLATFORM = 29,
};

// The category's name, or "" for a number outside the table.
const char* GetLogCategoryName(int32_t category);

// Logs one message. Levels below NORMAL are dropped; WARNING and above go to
// standard error, the rest to standard output.
void LogPrintf(uint32_t level, int32_t category, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace tsr
