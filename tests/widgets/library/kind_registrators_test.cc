// The widget kinds of the library register their classes under the widget manager's group, each
// at the order its class depth gives, named as layouts name them, after the framework's base
// descriptors.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "reflection/base_class.h"
#include "reflection/class_registrator.h"
#include "widgets/classes/widget_class.h"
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
  int widget_class_at = -1;
  int alignable_slot_at = -1;
  int button_at = -1;
  std::vector<std::string> kinds_before_widget_class;
  int position = 0;
  for (BaseClassRegistrator* r = BaseClassRegistrator::GetFirst(); r; r = r->GetNext()) {
    if (r->GetGroupKey() != ClassHash("WidgetManager")) continue;
    std::unique_ptr<BaseClass> descriptor(r->CreateClass());
    ASSERT_NE(descriptor, nullptr);
    const std::string class_name = descriptor->GetClassName().c_str();
    if (class_name == "WidgetClass") widget_class_at = position;
    if (class_name == "AlignableSlotClass") alignable_slot_at = position;
    if (class_name == "ButtonWidgetClass") button_at = position;
    if (class_name != "WidgetClass" && descriptor->IsA(WidgetClass::kClassHash) &&
        widget_class_at < 0) {
      kinds_before_widget_class.push_back(class_name);
    }
    ++position;
  }
  ASSERT_GE(widget_class_at, 0);
  EXPECT_TRUE(kinds_before_widget_class.empty()) << kinds_before_widget_class.front();
  ASSERT_GE(alignable_slot_at, 0);
  ASSERT_GE(button_at, 0);
  EXPECT_LT(alignable_slot_at, button_at);  // order 3 before order 5
}

}  // namespace
}  // namespace tsr
