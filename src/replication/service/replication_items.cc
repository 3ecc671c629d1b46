/*
 * Sets a connection's server statistics flags and frees the connection list that the statistics
 * item owns.
 */
#include "replication/service/replication_items.h"

#include "system/memory/memory.h"

namespace tsr::il {

void RplConnection::Rpc_SetServerStatsEnabled(bool enabled) {
  server_stats_[0] = enabled;
  server_stats_[1] = enabled;
}

RplServerStats::RplServerStats() = default;

RplServerStats::~RplServerStats() {
  MemFree(m_ConnectionStats.items);
}

}  // namespace tsr::il
