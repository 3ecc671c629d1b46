#include "system/log/log_history.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "system/log/on_log_added.h"

namespace tsr {
namespace {

// A base-10 number by the strtol rules (leading blanks and a sign allowed),
// or -1 when no digit is read or it does not fit in 32 bits.
int32_t ReadLinkNumber(const char* text, const char** end) {
  char* stop = nullptr;
  errno = 0;
  long value = std::strtol(text, &stop, 10);
  *end = stop;
  if (stop == text || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return -1;
  return static_cast<int32_t>(value);
}

uintptr_t AddressOf(const EventHandler* listener) {
  return reinterpret_cast<uintptr_t>(listener);
}

// Set when the process-wide history has been destroyed at exit; constant-
// initialised, so it can be read at any time.
std::atomic<bool> g_history_destroyed{false};

struct ProcessLogHistory {
  ~ProcessLogHistory() { g_history_destroyed.store(true, std::memory_order_release); }
  LogHistory history;
};

ProcessLogHistory& GetProcessLogHistory() {
  static ProcessLogHistory instance;
  return instance;
}

}  // namespace

bool ParseLogSourceLink(const char* text, int32_t* link_offset, LogSourceLink* link) {
  if (text == nullptr || text[0] == '\0') return false;
  const char* at = std::strchr(text, '@');
  if (at == nullptr || strnlen(at, 4) < 4 || at[1] != '"') return false;
  const char* name = at + 2;
  const char* close = std::strchr(name, '"');
  if (close == nullptr) return false;

  *link_offset = static_cast<int32_t>(at - text);
  const char* name_end = name;
  while (name_end != close && *name_end != ',') ++name_end;
  link->file.Assign(name, static_cast<uint32_t>(name_end - name));
  if (name_end == close) return true;

  const char* line_start = name_end + 1;
  const char* end = nullptr;
  link->line = ReadLinkNumber(line_start, &end);
  // A column only follows a line part that holds a number.
  if (end != line_start && end < close && *end == ',') {
    link->column = ReadLinkNumber(end + 1, &end);
  }
  return true;
}

void LogHistory::AddEntry(uint32_t level, int32_t category, StringView text) {
  // Copy and parse before the lock: inside it only pointers and integers move.
  LogHistoryEntry entry;
  entry.text.Assign(text.sv());
  entry.level = level;
  entry.category = category;
  LogSourceLink link;
  if (ParseLogSourceLink(entry.text.c_str(), &entry.link_offset, &link)) {
    entry.link_file = std::move(link.file);
    entry.link_line = link.line;
    entry.link_column = link.column;
  }

  {
    CriticalSectionGuard guard(entries_lock_);
    if (entries_.Count() > kTrimThreshold) RemoveRange(0, kTrimCount);
    entries_.Push(entry);  // one more reference on each string
  }
  // Listeners run outside the entries lock: the two locks are never held together.
  OnLogAdded event(&entry);
  NotifyListeners(event);
}

void LogHistory::NotifyListeners(Event& event) {
  CriticalSectionGuard guard(listeners_lock_);
  uint32_t index = 0;
  while (index < listeners_.Count()) {
    EventHandler* listener = listeners_[index];
    listener->OnEvent(event);
    // Continue after this listener's address: the array may have changed meanwhile.
    index = LowerBound(listener);
    if (index < listeners_.Count() && listeners_[index] == listener) ++index;
  }
}

void LogHistory::AddListener(EventHandler* listener) {
  if (listener == nullptr) return;
  CriticalSectionGuard guard(listeners_lock_);
  uint32_t index = LowerBound(listener);
  if (index < listeners_.Count() && listeners_[index] == listener) return;
  listeners_.InsertPtrAt(index, listener);
}

void LogHistory::RemoveListener(EventHandler* listener) {
  CriticalSectionGuard guard(listeners_lock_);
  uint32_t index = LowerBound(listener);
  if (index < listeners_.Count() && listeners_[index] == listener) listeners_.RemoveAt(index);
}

uint32_t LogHistory::LowerBound(const EventHandler* listener) const {
  uint32_t low = 0;
  uint32_t high = listeners_.Count();
  while (low < high) {
    uint32_t middle = low + (high - low) / 2;
    if (AddressOf(listeners_[middle]) < AddressOf(listener)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

void LogHistory::RemoveRange(uint32_t index, uint32_t count) {
  CriticalSectionGuard guard(entries_lock_);
  uint32_t total = entries_.Count();
  if (index >= total) return;
  if (count > total - index) count = total - index;
  // Moving over an entry releases its strings.
  for (uint32_t i = index; i + count < total; ++i) entries_[i] = std::move(entries_[i + count]);
  for (uint32_t i = 0; i < count; ++i) entries_.PopBack();
}

void LogHistory::Reallocate(uint32_t capacity) {
  CriticalSectionGuard guard(entries_lock_);
  entries_.Reallocate(capacity);
}

uint32_t LogHistory::GetEntryCount() {
  CriticalSectionGuard guard(entries_lock_);
  return entries_.Count();
}

bool LogHistory::GetEntry(uint32_t index, LogHistoryEntry* out) {
  CriticalSectionGuard guard(entries_lock_);
  if (index >= entries_.Count()) return false;
  *out = entries_[index];
  return true;
}

uint32_t LogHistory::GetListenerCount() {
  CriticalSectionGuard guard(listeners_lock_);
  return listeners_.Count();
}

LogHistory& GetLogHistory() {
  return GetProcessLogHistory().history;
}

LogHistory* FindLogHistory() {
  if (g_history_destroyed.load(std::memory_order_acquire)) return nullptr;
  return &GetLogHistory();
}

}  // namespace tsr
