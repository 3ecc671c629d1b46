#include <gtest/gtest.h>

#include "replication/layouts/builtin_layouts.h"
#include "replication/layouts/layout_registry.h"
#include "system/core/base_item.h"

namespace tsr {
namespace {

TEST(StartupLayoutsTest, StartUpRegistersAllThreeReplicationLayouts) {
  const LayoutRegistry& registry = GetLayoutRegistry();
  EXPECT_EQ(registry.Count(), 3u);
  EXPECT_EQ(registry.FindLayout(ClassHash("Replication")), &_Replication_Layout);
  EXPECT_EQ(registry.FindLayout(ClassHash("RplConnection")), &_RplConnection_Layout);
  EXPECT_EQ(registry.FindLayout(ClassHash("RplServerStats")), &_RplServerStats_Layout);
}

}  // namespace
}  // namespace tsr
