#pragma once
// One side of the loopback: its replication service with the connections, statistics, bump
// queue and connection factory the transport fills in, and the server statistics item every
// peer inserts at load time.

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "replication/service/replication_service.h"

namespace tsr::il {

class LoopbackPeer final : public RplConnectionFactory,
                           public RplConnectionStatsProvider,
                           public RplBumpTarget {
 public:
  explicit LoopbackPeer(bool is_server);
  ~LoopbackPeer() override;
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  // Makes this peer's service the process-wide one: the code that runs next is this peer's.
  void Activate() { SetReplication(&service_); }

  RplConnection* CreateConnection(int32_t id) override;
  bool GetStats(uint32_t connection, RplConnectionStatsRecord* out) override;
  // An item is pending once however often a script bumps it, until its state is sent.
  void Bump(BaseItem* item) override { bumped_.insert(item); }
  // Its state went out (or it is gone): no longer pending.
  void ClearBump(BaseItem* item) { bumped_.erase(item); }

  // Inserts a node of this peer's own tree at its load time.
  void InsertAtLoadTime(RplNode* node);
  // The items still pending, which are then no longer.
  std::vector<BaseItem*> TakeBumped();
  void CountPacket(bool sent) { ++(sent ? packets_sent_ : packets_received_); }

  IReplication& service() { return service_; }
  RplServerStats& stats() { return stats_; }
  RplNode& stats_node() { return stats_node_; }
  RplConnection* last_connection() const {
    return connections_.empty() ? nullptr : connections_.back().get();
  }

 private:
  IReplication service_;
  RplServerStats stats_;
  RplNode stats_node_;
  std::vector<std::unique_ptr<RplConnection>> connections_;
  std::set<BaseItem*> bumped_;
  uint32_t packets_sent_ = 0;
  uint32_t packets_received_ = 0;
};

}  // namespace tsr::il
