#pragma once
// The replicated parts of the server statistics: two 48-byte statistics records (the current
// and the peak figures) and the list of 80-byte per-connection records. Their bytes travel
// as they are, so their sizes are part of the wire format.

#include <cstdint>

namespace tsr::il {

struct ServerStatsRecord {
  uint32_t values[8] = {};
  int32_t marker = -1;
  uint32_t rest[3] = {};
};
static_assert(sizeof(ServerStatsRecord) == 48 && alignof(ServerStatsRecord) == 4);

struct ConnectionStatsEntry {
  int32_t connection = -1;
  uint32_t values[19] = {};
};
static_assert(sizeof(ConnectionStatsEntry) == 80);

// {items, capacity, count}; items from MemAlloc.
struct ConnectionStatsList {
  ConnectionStatsEntry* items = nullptr;
  uint32_t capacity = 0;
  uint32_t count = 0;
};
static_assert(sizeof(ConnectionStatsList) == 16);

// Most connection records one list holds. A server keeps one per connection, far below this;
// the cap keeps a peer-given count from sizing the list.
inline constexpr uint32_t kMaxConnectionStatsEntries = 1u << 16;

}  // namespace tsr::il
