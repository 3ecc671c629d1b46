// The widget kinds of the framework register their classes under the widget manager's group,
// each at the order its class depth gives, named as layouts name them.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "reflection/base_class.h"
#include "reflection/class_registrator.h"

namespace tsr {
namespace {

TEST(KindRegistratorsTest, EachKindRegistersOnceAtItsOrder) {
  const std::map<std::string, uint32_t> expected = {
      {"ButtonWidgetClass", 5},    {"CheckBoxWidgetClass", 5}, {"RTTextureWidgetClass", 3},
      {"TextWidgetClass", 4},      {"TextWidgetTooltip", 4},   {"WindowWidgetClass", 5},
      {"WorkspaceWidgetClass", 4},
  };
  std::map<std::string, uint32_t> found;
  for (BaseClassRegistrator* r = BaseClassRegistrator::GetFirst(); r; r = r->GetNext()) {
    if (r->GetGroupKey() != ClassHash("WidgetManager")) continue;
    std::unique_ptr<BaseClass> descriptor(r->CreateClass());
    ASSERT_NE(descriptor, nullptr);
    const std::string name = descriptor->GetName();
    if (expected.count(name) == 0) continue;
    EXPECT_EQ(found.count(name), 0u) << name << " registered twice";
    found[name] = r->GetOrder();
  }
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace tsr
