#include <gtest/gtest.h>

#include "replication/layouts/builtin_layouts.h"
#include "replication/layouts/layout_registry.h"
#include "system/core/base_item.h"

namespace tsr {
namespace {

// Other layouts of this program (its tests') may register too: the three are there, once.
TEST(StartupLayoutsTest, StartUpRegistersAllThreeReplicationLayouts) {
  LayoutRegistry& registry = GetLayoutRegistry();
  EXPECT_GE(registry.Count(), 3u);
  EXPECT_EQ(registry.FindLayout(ClassHash("Replication")), &_Replication_Layout);
  EXPECT_EQ(registry.FindLayout(ClassHash("RplConnection")), &_RplConnection_Layout);
  EXPECT_EQ(registry.FindLayout(ClassHash("RplServerStats")), &_RplServerStats_Layout);
  EXPECT_FALSE(registry.Register(&_Replication_Layout));
}

}  // namespace
}  // namespace tsr
