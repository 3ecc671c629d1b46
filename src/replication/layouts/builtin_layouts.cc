/*
 * Defines three static layouts and fills in how their items are reached and what they replicate.
 * The service's layout hands out an item that already exists, the connection's makes new
 * connections and carries RPCs, and the statistics' lists replicated members. The two constructors
 * that fill records register their layout as the last step, while the service's layout is
 * registered by an initializer in the unnamed namespace. The registry later merges these records
 * into composed layouts.
 */
#include "replication/layouts/builtin_layouts.h"

#include <cstdint>
#include <string>

#include "replication/layouts/layout_registry.h"
#include "replication/layouts/rpc_ptr.h"
#include "replication/layouts/server_stats_members.h"
#include "replication/service/replication_items.h"
#include "replication/service/replication_service.h"
#include "system/core/base_item.h"

namespace tsr {
namespace {

// Each class derives directly from BaseItem.
constexpr uint64_t kReplicationChain[] = {BaseItem::kClassHash, ClassHash("Replication")};
constexpr uint64_t kRplConnectionChain[] = {BaseItem::kClassHash, ClassHash("RplConnection")};
constexpr uint64_t kRplServerStatsChain[] = {BaseItem::kClassHash, ClassHash("RplServerStats")};

BaseItem* ServiceItem() {
  il::IReplication* service = il::GetReplication();
  return service != nullptr ? service->GetOwnItem() : nullptr;
}

bool Always() {
  return true;
}

bool Never() {
  return false;
}

// A connection a peer's packet asks for: made by the service's factory, initialised and
// inserted with its node.
BaseItem* NewInsertedConnection() {
  il::IReplication* service = il::GetReplication();
  il::RplConnectionFactory* factory =
      service != nullptr ? service->GetConnectionFactory() : nullptr;
  // A missing service and a missing factory both end here, so service is known to be non-null
  // where the node is inserted below.
  if (factory == nullptr) return nullptr;
  il::RplConnection* connection = factory->CreateConnection(-1);
  if (connection == nullptr) return nullptr;
  // Init comes before the insertion, so the service is handed a connection that is already
  // initialised.
  connection->Init();
  service->InsertNode(&connection->node(), false);
  return connection;
}

// Unlike a connection, the service is not created for a peer: the instance function returns its
// existing item, or null while there is no service.
constexpr il::LayoutFunctions kServiceFunctions{.instance = ServiceItem};
constexpr il::LayoutFunctions kConnectionFunctions{
    .first_predicate = Always, .instance = NewInsertedConnection, .second_predicate = Never};

il::RpcRecord ConnectionRpc(const char* name, il::RpcPtrBase* invoker) {
  il::RpcRecord rpc;
  rpc.name = name;
  // The class prefix is part of the hashed text, so renaming an RPC changes its id. The temporary
  // string lives until the whole statement ends, which keeps the c_str() pointer valid during the
  // hash.
  rpc.id = il::Djb2((std::string("RplConnection::") + name).c_str());
  // The record only points at the invoker; the layout that stores the record deletes it in its
  // destructor.
  rpc.invoker = invoker;
  return rpc;
}

// The order key stays 0, so members built here keep the order in which they are pushed when a
// layout is composed.
il::MemberRecord StatsMember(const char* name, uint32_t offset, uint64_t size, uint64_t alignment,
                             const il::MemberFunctions& functions) {
  il::MemberRecord member;
  member.offset = offset;
  member.size = size;
  member.name = name;
  member.alignment = alignment;
  member.functions = functions;
  return member;
}

// The service's layout joins the registry with the others.
const bool kReplicationLayoutRegistered = GetLayoutRegistry().Register(&_Replication_Layout);

}  // namespace

constexpr ReplicationLayout::ReplicationLayout()
    : CLayout("_Replication_Layout", kReplicationChain, 2, kServiceFunctions) {}

RplConnectionLayout::RplConnectionLayout()
    : CLayout("_RplConnection_Layout", kRplConnectionChain, 2, kConnectionFunctions) {
  using il::RplConnection;
  // The order of the pushes below does not set the RPC indices. Composition sorts by name, so
  // these three alone become Rpc_CrashServer 0, Rpc_FlushServerRplTrace 1 and
  // Rpc_SetServerStatsEnabled 2.
  il::RpcRecord enable =
      ConnectionRpc("Rpc_SetServerStatsEnabled",
                    new il::RpcPtr<RplConnection, bool>(&RplConnection::Rpc_SetServerStatsEnabled));
  il::RpcArgumentRecord enabled;
  enabled.name = "enabled";
  enabled.alignment = 1;
  enabled.size = 1;
  enabled.functions = il::BoolArgumentFunctions();
  enable.arguments.push_back(enabled);
  rpcs_.push_back(std::move(enable));
  rpcs_.push_back(
      ConnectionRpc("Rpc_FlushServerRplTrace",
                    new il::RpcPtr<RplConnection>(&RplConnection::Rpc_FlushServerRplTrace)));
  rpcs_.push_back(ConnectionRpc("Rpc_CrashServer",
                                new il::RpcPtr<RplConnection>(&RplConnection::Rpc_CrashServer)));
  // Registered only once the records are complete: the registry copies them when it first composes
  // a layout and keeps that result, so a record pushed afterwards could be missed.
  GetLayoutRegistry().Register(this);
}

RplServerStatsLayout::RplServerStatsLayout()
    : CLayout("_RplServerStats_Layout", kRplServerStatsChain, 2) {
  members_.push_back(
      StatsMember("m_Snap", il::kServerStatsSnapOffset, 48, 4, il::StatsRecordFunctions()));
  members_.push_back(
      StatsMember("m_Peak", il::kServerStatsPeakOffset, 48, 4, il::StatsRecordFunctions()));
  members_.push_back(StatsMember("m_ConnectionStats", il::kServerStatsConnectionsOffset, 16, 8,
                                 il::ConnectionListFunctions()));
  GetLayoutRegistry().Register(this);
}

constinit ReplicationLayout _Replication_Layout;
RplConnectionLayout _RplConnection_Layout;
RplServerStatsLayout _RplServerStats_Layout;

}  // namespace tsr
