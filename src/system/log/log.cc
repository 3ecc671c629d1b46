#include "system/log/log.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "system/core/engine.h"
#include "system/log/log_file.h"
#include "system/log/log_history.h"
#include "system/log/log_scope.h"

namespace tsr {
namespace {

// The longest text of a line: room stays for the newline and the NUL.
constexpr uint32_t kLineLimit = kLogLineBufferSize - 2;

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

// Constant-initialised: read on every call, from any thread, at any time.
std::atomic<uint32_t> g_minimum_level{NORMAL};
std::atomic<bool> g_main_file_enabled{false};
std::atomic<bool> g_log_files_destroyed{false};
thread_local bool t_adding_to_history = false;

struct EngineLogFiles {
  EngineLogFiles() {
    files[kWarningsLogFile].SetName("error.log");
    files[kMainLogFile].SetName("console.log");
    files[kScriptLogFile].SetName("script.log");
    files[kCrashLogFile].SetName("crash.log");
  }
  ~EngineLogFiles() { g_log_files_destroyed.store(true, std::memory_order_release); }

  LogFile files[4];
};

EngineLogFiles* FindEngineLogFiles() {
  static EngineLogFiles files;
  return g_log_files_destroyed.load(std::memory_order_acquire) ? nullptr : &files;
}

void WriteToLogFiles(uint32_t level, int32_t category, const char* line) {
  EngineLogFiles* files = FindEngineLogFiles();
  if (files == nullptr) return;
  if (level >= WARNING) files->files[kWarningsLogFile].WriteLine(line);
  if (g_main_file_enabled.load(std::memory_order_relaxed)) {
    files->files[kMainLogFile].WriteLine(line);
  }
  if (category == SCRIPT) files->files[kScriptLogFile].WriteLine(line);
}

// Prints the scope lines of this pass that have not been printed yet, from the
// first one after the outermost scope already printed. False when a scope mutes
// the message.
bool PrintPendingScopes(uint32_t level, char* line) {
  LogScopeStack& stack = GetThreadLogScopes();
  const uint32_t printed = log_internal::PrintedBit(level);
  uint32_t first = 0;
  for (uint32_t i = stack.count; i-- > 0;) {
    if (stack.entries[i].flags() & kLogScopeMute) return false;
    if (stack.entries[i].flags() & printed) first = i + 1;
  }
  for (uint32_t i = first; i < stack.count; ++i) {
    LogScope& entry = stack.entries[i];
    if (entry.flags() & printed) continue;
    uint32_t length = LogScope::FormatLine(line, kLineLimit, level, entry, i);
    LogOutputLine(level, entry.category(), line, length);
  }
  return true;
}

}  // namespace

const char* GetLogCategoryName(int32_t category) {
  constexpr int32_t count = sizeof kCategoryNames / sizeof kCategoryNames[0];
  return category > 0 && category < count ? kCategoryNames[category] : "";
}

void LogPrintf(uint32_t level, int32_t category, const char* format, ...) {
  if (level <= DEBUG) return;
  va_list arguments;
  va_start(arguments, format);
  LogMessageV(level, category, format, arguments);
  va_end(arguments);
}

void LogMessageV(uint32_t level, int32_t category, const char* format, va_list arguments) {
  if (level < g_minimum_level.load(std::memory_order_relaxed)) return;
  char line[kLogLineBufferSize];
  if (!PrintPendingScopes(level, line)) return;

  log_internal::LineWriter out(line, kLineLimit);
  out.AppendBlanks(GetThreadLogScopes().count);
  category = InheritLogCategory(category);
  out.AppendCategory(category);
  out.Append(LevelTag(level));
  const uint32_t prefix = out.length();
  if (format == nullptr) return;
  std::vsnprintf(line + prefix, out.room() + 1, format, arguments);
  out.Extend(static_cast<uint32_t>(strnlen(line + prefix, out.room())));
  if (out.length() == prefix) return;  // the message added nothing
  LogOutputLine(level, category, line, out.length());
}

void LogOutputLine(uint32_t level, int32_t category, char* line, uint32_t length) {
  const bool has_newline = length > 0 && line[length - 1] == '\n';
  uint32_t text_length = has_newline ? length - 1 : length;
  if (text_length > kLineLimit) text_length = kLineLimit;
  line[text_length] = '\n';
  line[text_length + 1] = '\0';

  // The console and the files come before the history: the history is the one
  // step that needs memory, and when memory is exhausted the line reporting it
  // must already be out should the process end inside that step.
  std::fwrite(line, 1, text_length + 1, level >= WARNING ? stderr : stdout);
  if (Engine::Exists()) WriteToLogFiles(level, category, line);

  // A line logged while this thread is adding to the history (by a listener, or
  // by the out-of-memory report when the history's copy cannot be allocated)
  // skips the history: it would recurse without end.
  LogHistory* history = t_adding_to_history ? nullptr : FindLogHistory();
  if (history == nullptr) return;
  t_adding_to_history = true;
  history->AddEntry(level, category, StringView(line, text_length));
  t_adding_to_history = false;
}

uint32_t GetLogMinimumLevel() {
  return g_minimum_level.load(std::memory_order_relaxed);
}
void SetLogMinimumLevel(uint32_t level) {
  g_minimum_level.store(level, std::memory_order_relaxed);
}

LogFile* GetEngineLogFile(EngineLogFileId id) {
  EngineLogFiles* files = FindEngineLogFiles();
  return files != nullptr && id <= kCrashLogFile ? &files->files[id] : nullptr;
}

void SetLogMainFileEnabled(bool enabled) {
  g_main_file_enabled.store(enabled, std::memory_order_relaxed);
}
bool IsLogMainFileEnabled() {
  return g_main_file_enabled.load(std::memory_order_relaxed);
}

}  // namespace tsr
