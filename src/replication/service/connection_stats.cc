/*
 * Turns raw connection counters into a round-trip time and a loss ratio.
 */
#include "replication/service/connection_stats.h"

namespace tsr::il {

float RoundTripMilliseconds(uint64_t ticks, uint64_t frequency) {
  if (frequency == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(ticks) / static_cast<double>(frequency) * 1000.0);
}

float PacketLoss(uint32_t base, uint32_t delivered) {
  if (base == 0) return 0.0f;
  const float loss = 1.0f - static_cast<float>(delivered) / static_cast<float>(base);
  // More delivered than the base, such as 12 of 10, gives -0.2 and reports 0.
  if (!(loss > 0.0f)) return 0.0f;
  return loss < 1.0f ? loss : 1.0f;
}

}  // namespace tsr::il
