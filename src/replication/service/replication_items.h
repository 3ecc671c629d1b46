#pragma once
// The items the replication service itself replicates: the service's own item, a connection
// (whose RPCs a peer calls) and the server statistics (whose members travel to clients).

#include <cstdint>

#include "replication/layouts/server_stats_records.h"
#include "replication/service/rpl_node.h"
#include "system/core/base_item.h"

namespace tsr::il {

class Replication : public BaseItem {
  TSR_TYPED_ITEM(Replication, BaseItem);
};

class RplConnection : public BaseItem {
  TSR_TYPED_ITEM(RplConnection, BaseItem);

 public:
  explicit RplConnection(int32_t id) : id_(id) { node_.AddItem(this); }

  // Runs once before the connection's node is inserted.
  virtual void Init() {}

  void Rpc_SetServerStatsEnabled(bool enabled);
  // Debug requests of a peer: they do nothing.
  void Rpc_FlushServerRplTrace() {}
  void Rpc_CrashServer() {}

  int32_t id() const { return id_; }
  void set_id(int32_t id) { id_ = id; }
  bool server_stats_enabled() const { return server_stats_[0]; }
  RplNode& node() { return node_; }

 private:
  int32_t id_;
  bool server_stats_[2] = {};
  RplNode node_;
};

// Makes connections for the service (the accept path of the transport).
class RplConnectionFactory {
 public:
  virtual ~RplConnectionFactory() = default;
  virtual RplConnection* CreateConnection(int32_t id) = 0;
};

class RplServerStats : public BaseItem {
  TSR_TYPED_ITEM(RplServerStats, BaseItem);

 public:
  RplServerStats();
  ~RplServerStats() override;
  RplServerStats(const RplServerStats&) = delete;
  RplServerStats& operator=(const RplServerStats&) = delete;

  uint32_t m_Header = 0;
  ServerStatsRecord m_Snap;
  ServerStatsRecord m_Peak;
  ConnectionStatsList m_ConnectionStats;
};

// Where the members sit in the object: the layout's offsets, which peers share.
inline constexpr uint32_t kServerStatsSnapOffset = 12;
inline constexpr uint32_t kServerStatsPeakOffset = 60;
inline constexpr uint32_t kServerStatsConnectionsOffset = 112;

}  // namespace tsr::il
