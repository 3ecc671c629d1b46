/*
 * Holds the process-wide service pointer and the rules for inserting node trees and answering
 * connection queries. InsertNode turns the service's state and role into a NodeInsertInfo, under
 * which the node registers its items in the table. Statistics of a running service come from the
 * provider, except a server's own, which are defaults.
 */
#include "replication/service/replication_service.h"

#include <atomic>

namespace tsr::il {
namespace {

std::atomic<IReplication*> g_replication{nullptr};

}  // namespace

IReplication* GetReplication() {
  return g_replication.load(std::memory_order_acquire);
}

IReplication* SetReplication(IReplication* service) {
  return g_replication.exchange(service, std::memory_order_acq_rel);
}

void IReplication::InsertNode(RplNode* node, bool runtime) {
  if (node == nullptr) return;
  NodeInsertInfo info;
  info.is_server = is_server_;
  // Only load time gives way to `runtime`: the insert then counts as state 2, in row 2 on a server
  // and row 0 on a client.
  info.state = state_ == kStateLoadTime && runtime ? kStateRuntime : state_;
  switch (info.state) {
    case 0:
      info.authority = true;
      info.row = 0;
      break;
    case kStateLoadTime:
      info.proxy = !is_server_;
      info.authority = is_server_;
      info.row = 1;
      break;
    case kStateRuntime:
      info.authority = true;
      info.row = is_server_ ? 2 : 0;
      break;
    case kStateDeferred:
      // The first node in this state is only marked and gets no ids; later ones register in row 0
      // with authority.
      if (pending_node_ != nullptr) {
        info.authority = true;
        info.row = 0;
        node->Insert(info, table_);
      } else {
        node->MarkInsertedOnly();
      }
      pending_node_ = node;
      return;
    default:
      return;
  }
  node->Insert(info, table_);
}

bool IReplication::GetConnectionStats(int32_t id, RplConnectionStatsRecord* out) const {
  if (stopped_ == 1) {
    if (id != kLocalRplIdentity) return false;
    *out = RplConnectionStatsRecord();
    return true;
  }
  if (id == kLocalRplIdentity) {
    if (is_server_) {
      *out = RplConnectionStatsRecord();
      return true;
    }
    return stats_provider_ != nullptr && stats_provider_->GetStats(0, out);
  }
  if (connections_.find(id) == connections_.end() || stats_provider_ == nullptr) return false;
  // The mask drops the sign bit, so id 0x80000005 asks the provider for connection 5.
  return stats_provider_->GetStats(static_cast<uint32_t>(id) & 0x7FFFFFFFu, out);
}

RplConnection* IReplication::FindConnection(int32_t id) const {
  auto found = connections_.find(id);
  return found != connections_.end() ? found->second : nullptr;
}

}  // namespace tsr::il
