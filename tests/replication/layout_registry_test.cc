/*
 * Checks that the shared registry already holds the connection and statistics layouts, found by
 * class hash, and that a local registry keeps one layout per class in the order of registration.
 */
#include "replication/layout_registry.h"

#include <gtest/gtest.h>

#include <cstring>

#include "replication/builtin_layouts.h"
#include "system/core/base_item.h"

namespace tsr {
namespace {

TEST(LayoutRegistryTest, TheConnectionAndStatisticsLayoutsRegisterThemselves) {
  LayoutRegistry& registry = GetLayoutRegistry();
  EXPECT_EQ(&registry, &GetLayoutRegistry());
  EXPECT_EQ(registry.FindLayout(ClassHash("RplConnection")), &_RplConnection_Layout);
  EXPECT_EQ(registry.FindLayout(ClassHash("RplServerStats")), &_RplServerStats_Layout);
  EXPECT_STREQ(_RplConnection_Layout.GetName(), "_RplConnection_Layout");

  // Two slots match the depth of 2; the chain runs from the base class to the class itself.
  uint64_t chain[2];
  _Replication_Layout.GetClassHashes(chain);
  EXPECT_EQ(_Replication_Layout.GetDepth(), 2u);
  EXPECT_EQ(chain[0], BaseItem::kClassHash);
  EXPECT_EQ(chain[1], ClassHash("Replication"));
}

TEST(LayoutRegistryTest, OneLayoutPerClassInRegistrationOrder) {
  LayoutRegistry registry;
  EXPECT_TRUE(registry.Register(&_RplServerStats_Layout));
  EXPECT_TRUE(registry.Register(&_Replication_Layout));
  // A repeated class and a null layout are both refused, so the count stays at 2.
  EXPECT_FALSE(registry.Register(&_RplServerStats_Layout));
  EXPECT_FALSE(registry.Register(nullptr));

  ASSERT_EQ(registry.Count(), 2u);
  EXPECT_EQ(registry.LayoutAt(0), &_RplServerStats_Layout);
  EXPECT_EQ(registry.LayoutAt(1), &_Replication_Layout);
  EXPECT_EQ(registry.LayoutAt(2), nullptr);
  EXPECT_EQ(registry.FindLayout(ClassHash("RplConnection")), nullptr);
}

}  // namespace
}  // namespace tsr
