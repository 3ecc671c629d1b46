// What the service reports of connections, and the two figures scripts compute from it.

#include "replication/service/connection_stats.h"

#include <gtest/gtest.h>

#include "replication/service/replication_service.h"

namespace tsr::il {
namespace {

class FixedStats : public RplConnectionStatsProvider {
 public:
  bool GetStats(uint32_t connection, RplConnectionStatsRecord* out) override {
    // Lets the test tell lookups that reached the provider from those the service settled itself.
    asked.push_back(connection);
    *out = RplConnectionStatsRecord();
    out->packets_base = 100;
    return true;
  }
  std::vector<uint32_t> asked;
};

TEST(ConnectionStatsTest, LossAndRoundTripFigures) {
  const struct {
    uint32_t base, delivered;
    float loss;
  } cases[] = {{100, 97, 0.03f}, {100, 120, 0.0f}, {0, 5, 0.0f}, {10, 0, 1.0f}};
  // Loss is the undelivered share: (100 - 97) / 100 = 0.03. More delivered than the base gives 0,
  // not a negative figure, and a base of 0 gives 0 instead of a division by zero.
  for (const auto& c : cases) {
    EXPECT_NEAR(PacketLoss(c.base, c.delivered), c.loss, 1e-6f) << c.base << "/" << c.delivered;
  }
  // 500 ticks at 1000 per second are 500 ms; a zero frequency yields 0.
  EXPECT_FLOAT_EQ(RoundTripMilliseconds(500, 1000), 500.0f);
  EXPECT_EQ(RoundTripMilliseconds(500, 0), 0.0f);
}

TEST(ConnectionStatsTest, ServiceAnswersByIdAndRunningState) {
  IReplication server(true);
  RplConnectionStatsRecord record;
  // Differs from the default, so the later check for 1 proves the record was overwritten.
  record.flag = 9;
  // Stopped: only the local identity, with the default record.
  ASSERT_TRUE(server.GetConnectionStats(kLocalRplIdentity, &record));
  EXPECT_EQ(record.flag, 1);
  EXPECT_EQ(record.quality, 1.0f);
  EXPECT_EQ(record.round_trip_ticks, 0u);
  EXPECT_FALSE(server.GetConnectionStats(3, &record));

  FixedStats provider;
  server.SetStopped(false);
  server.SetStatsProvider(&provider);
  // Even when running with a provider, the server refuses an id not yet added.
  EXPECT_FALSE(server.GetConnectionStats(3, &record));
  server.AddConnection(3, nullptr);
  ASSERT_TRUE(server.GetConnectionStats(3, &record));
  EXPECT_EQ(record.packets_base, 100u);

  IReplication client(false);
  client.SetStopped(false);
  EXPECT_FALSE(client.GetConnectionStats(kLocalRplIdentity, &record));
  client.SetStatsProvider(&provider);
  EXPECT_TRUE(client.GetConnectionStats(kLocalRplIdentity, &record));
  // One entry per answered lookup: the refused query for 3 never reached the provider.
  EXPECT_EQ(provider.asked, (std::vector<uint32_t>{3, 0}));
}

}  // namespace
}  // namespace tsr::il
