#pragma once
// The layouts of the replication service itself, of a connection and of the server statistics.
// The connection and statistics layouts register themselves when constructed; the service's
// layout is constant data, registered by a start-up initializer.

#include "replication/layouts/layout.h"

namespace tsr {

// Built at compile time, so it is whole before any static initializer registers it.
class ReplicationLayout final : public il::CLayout {
 public:
  constexpr ReplicationLayout();
};

class RplConnectionLayout final : public il::CLayout {
 public:
  RplConnectionLayout();
};

class RplServerStatsLayout final : public il::CLayout {
 public:
  RplServerStatsLayout();
};

// The names the engine knows these objects by.
extern ReplicationLayout _Replication_Layout;
extern RplConnectionLayout _RplConnection_Layout;
extern RplServerStatsLayout _RplServerStats_Layout;

}  // namespace tsr
