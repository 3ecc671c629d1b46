#pragma once
// How the server statistics' members are copied between the item, a state buffer and a
// packet: the fixed records byte for byte, the connection list as a count and its records.
// Counts come from a peer or from a buffer filled from one: each is checked against the bytes
// or bits that are actually there before anything is sized for it.

#include "replication/layouts/layout_records.h"

namespace tsr::il {

// The member functions of a 48-byte statistics record.
MemberFunctions StatsRecordFunctions();
// The member functions of the connection list.
MemberFunctions ConnectionListFunctions();

// The one-byte bool argument of an RPC: its low bit on the wire.
ArgumentFunctions BoolArgumentFunctions();

}  // namespace tsr::il
