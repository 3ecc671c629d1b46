#pragma once
// A connection's statistics as the service reports them: its round-trip time in
// performance-counter ticks and the two packet counters its loss is the ratio of.

#include <cstdint>

namespace tsr::il {

struct RplConnectionStatsRecord {
  uint8_t flag = 1;
  uint64_t round_trip_ticks = 0;
  float quality = 1.0f;
  // The base of the loss ratio, and the part of it that arrived.
  uint32_t packets_base = 0;
  uint32_t packets_delivered = 0;
  uint64_t reserved = 0;
};

// Round-trip time in milliseconds for a tick frequency; 0 without one.
float RoundTripMilliseconds(uint64_t ticks, uint64_t frequency);
// 1 - delivered / base, within [0, 1]; 0 with no base.
float PacketLoss(uint32_t base, uint32_t delivered);

// Gives the statistics of a connection id; the transport supplies one.
class RplConnectionStatsProvider {
 public:
  virtual ~RplConnectionStatsProvider() = default;
  virtual bool GetStats(uint32_t connection, RplConnectionStatsRecord* out) = 0;
};

}  // namespace tsr::il
