/*
 * Sets up one replication service with this object as its statistics provider, bump target and
 * connection factory, and owns the connections made for it.
 */
#include "replication/loopback/loopback_peer.h"

namespace tsr::il {

LoopbackPeer::LoopbackPeer(bool is_server) : service_(is_server) {
  service_.SetStatsProvider(this);
  service_.SetBumpTarget(this);
  service_.SetConnectionFactory(this);
  service_.SetStopped(false);
  stats_node_.AddItem(&stats_);
}

LoopbackPeer::~LoopbackPeer() {
  // The other peer may be the active one, so the process-wide pointer is cleared only when it
  // refers to this service.
  if (GetReplication() == &service_) SetReplication(nullptr);
}

RplConnection* LoopbackPeer::CreateConnection(int32_t id) {
  connections_.push_back(std::make_unique<RplConnection>(id));
  return connections_.back().get();
}

bool LoopbackPeer::GetStats(uint32_t, RplConnectionStatsRecord* out) {
  // Every packet of the loopback arrives: the other side's count is the base.
  *out = RplConnectionStatsRecord();
  // Base and delivered are equal, so the record shows no loss.
  out->packets_base = packets_received_;
  out->packets_delivered = packets_received_;
  return true;
}

std::vector<BaseItem*> LoopbackPeer::TakeBumped() {
  // Copied before the clear; the set orders items by address, not by time of bumping.
  std::vector<BaseItem*> pending(bumped_.begin(), bumped_.end());
  bumped_.clear();
  return pending;
}

void LoopbackPeer::InsertAtLoadTime(RplNode* node) {
  // The earlier state is put back so that only this insertion counts as load time.
  const uint8_t state = service_.GetState();
  service_.SetState(IReplication::kStateLoadTime);
  service_.InsertNode(node, false);
  service_.SetState(state);
}

}  // namespace tsr::il
