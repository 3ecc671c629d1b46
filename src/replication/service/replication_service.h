#pragma once
// IReplication: the replication service of one peer. It keeps the item table, inserts node
// trees with the load-time and runtime rules, answers the queries of the script API, and holds
// what the transport fills in: connections, the statistics provider, the bump target and the
// connection factory. One process-wide pointer designates the service.

#include <cstdint>
#include <unordered_map>

#include "replication/service/connection_stats.h"
#include "replication/service/item_table.h"
#include "replication/service/replication_items.h"
#include "replication/service/rpl_node.h"

namespace tsr::il {

// Receives items whose replicated state must be sent.
class RplBumpTarget {
 public:
  virtual ~RplBumpTarget() = default;
  virtual void Bump(BaseItem* item) = 0;
};

class IReplication {
 public:
  static constexpr uint8_t kStateLoadTime = 1;
  static constexpr uint8_t kStateRuntime = 2;
  static constexpr uint8_t kStateDeferred = 3;

  explicit IReplication(bool is_server) : is_server_(is_server) {}
  virtual ~IReplication() = default;
  IReplication(const IReplication&) = delete;
  IReplication& operator=(const IReplication&) = delete;

  void InsertNode(RplNode* node, bool runtime);
  uint32_t AllocateItemId(BaseItem* item, uint32_t row) { return table_.AllocateItemId(item, row); }
  uint32_t FindItemId(const BaseItem* item) const { return table_.FindItemId(item); }
  ItemRecord* GetItemRecord(uint32_t id) const { return table_.GetItemRecord(id); }
  BaseItem* FindItem(uint32_t id) const { return table_.FindItem(id); }
  int32_t FindOwner(uint32_t id) const { return table_.FindOwner(id); }
  bool IsServer() const { return is_server_; }
  bool IsRunning() const { return stopped_ != 1; }
  uint8_t GetState() const { return state_; }
  bool GetConnectionStats(int32_t id, RplConnectionStatsRecord* out) const;
  RplBumpTarget* GetBumpTarget() const { return bump_target_; }
  RplConnectionFactory* GetConnectionFactory() const { return connection_factory_; }
  BaseItem* GetOwnItem() { return &own_item_; }
  ItemTable& table() { return table_; }

  // What the transport sets.
  void SetState(uint8_t state) { state_ = state; }
  void SetStopped(bool stopped) { stopped_ = stopped ? 1 : 0; }
  void SetStatsProvider(RplConnectionStatsProvider* provider) { stats_provider_ = provider; }
  void SetBumpTarget(RplBumpTarget* target) { bump_target_ = target; }
  void SetConnectionFactory(RplConnectionFactory* factory) { connection_factory_ = factory; }
  void AddConnection(int32_t id, RplConnection* connection) { connections_[id] = connection; }
  void RemoveConnection(int32_t id) { connections_.erase(id); }
  RplConnection* FindConnection(int32_t id) const;

 private:
  ItemTable table_;
  std::unordered_map<int32_t, RplConnection*> connections_;
  RplConnectionStatsProvider* stats_provider_ = nullptr;
  bool is_server_;
  // 1: replication is not running.
  uint8_t stopped_ = 1;
  uint8_t state_ = 0;
  RplNode* pending_node_ = nullptr;
  RplBumpTarget* bump_target_ = nullptr;
  RplConnectionFactory* connection_factory_ = nullptr;
  Replication own_item_;
};

// The service that the script API and the layouts' instance functions use; null when none.
// Installing returns the service it replaces.
IReplication* GetReplication();
IReplication* SetReplication(IReplication* service);

}  // namespace tsr::il
