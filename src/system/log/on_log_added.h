#pragma once
// The event raised for every log line: it points at the history entry being
// added and does not own it.

#include "system/core/base_item.h"

namespace tsr {

struct LogHistoryEntry;

class OnLogAdded : public Event {
  TSR_TYPED_ITEM(OnLogAdded, Event);

 public:
  explicit OnLogAdded(const LogHistoryEntry* entry) : entry_(entry) {}

  const LogHistoryEntry* entry() const { return entry_; }

 private:
  const LogHistoryEntry* entry_;
};

}  // namespace tsr
