/*
 * Checks how a resource manager hands out type indices with their locks and statistics, and how
 * the global frame number advances.
 */
#include "system/resources/resource_manager.h"

#include <gtest/gtest.h>

namespace tsr {
namespace {

// Supplies the two release overrides so that the base class can be instantiated; the test calls
// neither.
class PlainManager final : public ResourceManager {
 public:
  int64_t ReleaseUnused(int32_t) override { return 0; }
  int64_t ReleaseMemory(int64_t) override { return 0; }
};

TEST(ResourceManagerTest, TypeIndicesLocksAndStatistics) {
  PlainManager manager;
  // Type 0 (unregistered types) has its lock and record before anything is registered.
  EXPECT_NE(manager.GetTypeLock(0), nullptr);
  EXPECT_NE(manager.GetTypeStatistics(0), nullptr);
  // Index 0 is taken from the start, so only kMaxResourceTypes - 1 registrations succeed.
  for (int32_t expected = 1; expected < ResourceManager::kMaxResourceTypes; ++expected) {
    EXPECT_EQ(manager.RegisterResourceType(), expected);
  }
  EXPECT_EQ(manager.RegisterResourceType(), -1) << "every index is taken";
  const int32_t last = ResourceManager::kMaxResourceTypes - 1;
  EXPECT_NE(manager.GetTypeLock(last), manager.GetTypeLock(last - 1));
  for (int32_t outside : {-1, ResourceManager::kMaxResourceTypes}) {
    EXPECT_EQ(manager.GetTypeLock(outside), nullptr) << outside;
    EXPECT_EQ(manager.GetTypeStatistics(outside), nullptr) << outside;
  }
}

TEST(ResourceManagerTest, GlobalFrameAdvancesAndWraps) {
  // The largest 32-bit value, so the next advance wraps to 0.
  SetGlobalFrameNumber(0xFFFFFFFFu);
  EXPECT_EQ(AdvanceGlobalFrame(), 0u);
  EXPECT_EQ(AdvanceGlobalFrame(), 1u);
  EXPECT_EQ(GetGlobalFrameNumber(), 1u);
  // The number is global to the process; later tests should not inherit it.
  SetGlobalFrameNumber(0);
}

}  // namespace
}  // namespace tsr
