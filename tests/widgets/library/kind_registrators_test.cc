// The widget kinds of the library register their classes under the widget manager's group, each
// at the order its class depth gives, named as layouts name them, after the framework's base
// descriptors.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "widgets/kind_registrations.h"

namespace tsr {
namespace {

TEST(KindRegistratorsTest, EachKindRegistersOnceAtItsOrder) {
  const std::map<std::string, uint32_t> expected = {
      {"ButtonWidgetClass", 5}, {"CheckBoxWidgetClass", 5}, {"WindowWidgetClass", 5}};
  EXPECT_EQ(
      test::WidgetManagerOrders({"ButtonWidgetClass", "CheckBoxWidgetClass", "WindowWidgetClass"}),
      expected);
}

TEST(KindRegistratorsTest, BaseDescriptorsComeBeforeTheirKinds) {
  const test::WidgetManagerList list = test::ListWidgetManagerClasses();
  ASSERT_GE(list.widget_class_at, 0);
  EXPECT_TRUE(list.kinds_before_widget_class.empty()) << list.kinds_before_widget_class.front();
  const int alignable_slot_at = list.PositionOf("AlignableSlotClass");
  const int button_at = list.PositionOf("ButtonWidgetClass");
  ASSERT_GE(alignable_slot_at, 0);
  ASSERT_GE(button_at, 0);
  EXPECT_LT(alignable_slot_at, button_at);  // order 3 before order 5
}

}  // namespace
}  // namespace tsr
