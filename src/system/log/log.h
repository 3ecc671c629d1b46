#pragma once
// The engine log. Every part of the system reports through LogPrintf with a
// level, a category and a printf format. Each message becomes one line: a blank
// per open log scope of the calling thread (see log_scope.h), the category name
// padded to 10 characters, a level tag and the text. The line goes to the log
// history (and its listeners), to standard output below WARNING or standard
// error from WARNING on, and, when an engine exists, to the engine's log files.

#include <cstdarg>
#include <cstdint>

namespace tsr {

class LogFile;

enum LogLevel : uint32_t {
  SPAM = 1,
  VERBOSE = 2,
  DEBUG = 4,
  NORMAL = 8,
  WARNING = 16,
  ERROR = 32,
  FATAL = 64,
};

// 0 in a call means the category is inherited: the innermost open scope's, else
// DEFAULT.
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

// Every line is built in a buffer of this size on the caller's stack; the text
// of a line before its newline holds at most kLogLineBufferSize - 2 characters.
inline constexpr uint32_t kLogLineBufferSize = 16384;

// The category's name, or "" for a number outside the table.
const char* GetLogCategoryName(int32_t category);

// Logs one message. SPAM, VERBOSE, DEBUG and any level not above 4 are dropped
// here, whatever the minimum level.
void LogPrintf(uint32_t level, int32_t category, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Applies the minimum level, the scopes' mute flag and pending scope lines,
// then builds the line and hands it to LogOutputLine.
void LogMessageV(uint32_t level, int32_t category, const char* format, va_list arguments)
    __attribute__((format(printf, 3, 0)));

// Routes one finished line of `length` characters: the history receives it
// without a trailing newline, the console and the log files with one. `line`
// lies in a buffer of kLogLineBufferSize bytes, as the newline may be appended
// in place.
void LogOutputLine(uint32_t level, int32_t category, char* line, uint32_t length);

// Messages below the minimum level (initially NORMAL) are dropped.
uint32_t GetLogMinimumLevel();
void SetLogMinimumLevel(uint32_t level);

// The engine's log files. They are written only while an engine exists: every
// line from WARNING on goes to the warnings file, every line to the main file
// while its switch is on, SCRIPT lines to the script file. The fourth file is
// kept with them and not written by the log.
enum EngineLogFileId : uint32_t {
  kWarningsLogFile,  // "error.log"
  kMainLogFile,      // "console.log"
  kScriptLogFile,    // "script.log"
  kCrashLogFile,     // "crash.log"
};
// Null once the files have been destroyed at exit.
LogFile* GetEngineLogFile(EngineLogFileId id);
void SetLogMainFileEnabled(bool enabled);
bool IsLogMainFileEnabled();

}  // namespace tsr
