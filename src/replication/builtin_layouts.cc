/*
 * Defines three static layouts, each given a two-entry class chain whose last hash becomes its
 * registry key. The connection and statistics layouts enter the registry from their own
 * constructors, during static initialization, while the service's layout is constant-initialized
 * and its constructor registers nothing.
 */
#include "replication/builtin_layouts.h"

#include <cstdint>

#include "replication/layout_registry.h"
#include "system/core/base_item.h"

namespace tsr {
namespace {

// Each class derives directly from BaseItem.
constexpr uint64_t kReplicationChain[] = {BaseItem::kClassHash, ClassHash("Replication")};
constexpr uint64_t kRplConnectionChain[] = {BaseItem::kClassHash, ClassHash("RplConnection")};
constexpr uint64_t kRplServerStatsChain[] = {BaseItem::kClassHash, ClassHash("RplServerStats")};

}  // namespace

constexpr ReplicationLayout::ReplicationLayout()
    : CLayout("_Replication_Layout", kReplicationChain, 2) {}

RplConnectionLayout::RplConnectionLayout()
    : CLayout("_RplConnection_Layout", kRplConnectionChain, 2) {
  GetLayoutRegistry().Register(this);
}

RplServerStatsLayout::RplServerStatsLayout()
    : CLayout("_RplServerStats_Layout", kRplServerStatsChain, 2) {
  GetLayoutRegistry().Register(this);
}

constinit ReplicationLayout _Replication_Layout;
RplConnectionLayout _RplConnection_Layout;
RplServerStatsLayout _RplServerStats_Layout;

}  // namespace tsr
