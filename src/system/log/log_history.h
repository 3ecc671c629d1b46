#pragma once
// The most recent log lines of the whole process, kept so that a console opened
// late can show what came before, and the listeners told about every new line
// through OnLogAdded.

#include <cstdint>

#include "system/containers/generic_array.h"
#include "system/strings/dyn_string.h"
#include "system/strings/string_view.h"
#include "system/threads/critical_section.h"

namespace tsr {

class Event;

// The engine's event-handler interface.
class EventHandler {
 public:
  virtual ~EventHandler() = default;
  // The result is the handler's own; the log history ignores it.
  virtual int32_t OnEvent(Event& event) { return 0; }
};

// The first source link of a text: @"file", @"file,line" or @"file,line,column".
struct LogSourceLink {
  DynStringBase file;  // empty when there is no link
  int32_t line = -1;   // -1 when there is no link or no valid number
  int32_t column = -1;
};

struct LogHistoryEntry {
  DynStringBase text;  // the line without its trailing newline
  DynStringBase link_file;
  int32_t link_line = -1;
  int32_t link_column = -1;
  uint32_t level = 0;
  int32_t link_offset = -1;  // of the '@' that starts the link
  int32_t category = 0;
};

// Parses the first source link of `text` (only the first '@' is considered).
// Without a link the outputs keep what they hold. True when a link was found.
bool ParseLogSourceLink(const char* text, int32_t* link_offset, LogSourceLink* link);

class LogHistory {
 public:
  // Once this many lines are held, the next line first drops the oldest kTrimCount.
  static constexpr uint32_t kTrimThreshold = 4950;
  static constexpr uint32_t kTrimCount = 50;

  LogHistory() = default;
  LogHistory(const LogHistory&) = delete;
  LogHistory& operator=(const LogHistory&) = delete;
  ~LogHistory() = default;

  // Stores one line, then raises OnLogAdded to the listeners on this thread.
  void AddEntry(uint32_t level, int32_t category, StringView text);

  // Calls every listener with `event`, in address order, under the listeners
  // lock. A listener may add or remove listeners (itself included) meanwhile.
  void NotifyListeners(Event& event);
  // Registers `listener` in address order; one already registered stays once.
  void AddListener(EventHandler* listener);
  // Unregisters `listener`; an unknown one changes nothing.
  void RemoveListener(EventHandler* listener);

  // Removes up to `count` entries from `index` on; later entries keep their order.
  void RemoveRange(uint32_t index, uint32_t count);
  // Moves the entries into a block of exactly `capacity` entries (a smaller one
  // drops the newest that do not fit).
  void Reallocate(uint32_t capacity);

  uint32_t GetEntryCount();
  // A copy of the entry at `index` (0 is the oldest); false when there is none.
  bool GetEntry(uint32_t index, LogHistoryEntry* out);
  uint32_t GetListenerCount();

 private:
  // Index of the first listener whose address is not below `listener`.
  uint32_t LowerBound(const EventHandler* listener) const;

  GenericArray<LogHistoryEntry> entries_;
  CriticalSection entries_lock_;
  CriticalSection listeners_lock_;
  GenericArray<EventHandler*> listeners_;
};

// The process-wide history, created on first use and destroyed at exit.
LogHistory& GetLogHistory();
// The same, or null once it has been destroyed: static destructors and threads
// that outlive main may still log.
LogHistory* FindLogHistory();

}  // namespace tsr
