#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "reflection/base_class.h"
#include "reflection/class_registrator.h"

namespace tsr {
namespace {

struct Registered {
  std::string name;
  std::string class_name;
  uint32_t order;
  uint64_t group;
};

// The widget framework's descriptors in the process-wide list, in list order.
std::vector<Registered> WidgetFrameworkRegistrators() {
  const uint64_t kGroups[] = {ClassHash("WidgetManager"), ClassHash("GameProject")};
  const std::string kMine[] = {"WidgetClass",
                               "WidgetComponentClass",
                               "LanguageDefinitionClass",
                               "StringTableDefinitionClass",
                               "UserInterfaceSettingsClass",
                               "WidgetManagerSettingsClass",
                               "WidgetMouseCursorClass"};
  std::vector<Registered> found;
  for (BaseClassRegistrator* r = BaseClassRegistrator::GetFirst(); r; r = r->GetNext()) {
    if (r->GetGroupKey() != kGroups[0] && r->GetGroupKey() != kGroups[1]) continue;
    std::unique_ptr<BaseClass> descriptor(r->CreateClass());
    EXPECT_NE(descriptor, nullptr);
    if (descriptor == nullptr) continue;
    const std::string class_name = descriptor->GetClassName().c_str();
    for (const std::string& mine : kMine) {
      if (class_name == mine) {
        found.push_back({descriptor->GetName(), class_name, r->GetOrder(), r->GetGroupKey()});
      }
    }
  }
  return found;
}

TEST(WidgetRegistratorsTest, TheFrameworkClassesRegisterInStartUpOrder) {
  const std::vector<Registered> found = WidgetFrameworkRegistrators();
  // Ascending order; among equal orders the one constructed later first.
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {"WidgetMouseCursor", 2},     {"StringTableDefinition", 2}, {"LanguageDefinition", 2},
      {"WidgetComponent", 2},       {"WidgetClass", 2},           {"WidgetManagerSettings", 3},
      {"UserInterfaceSettings", 3},
  };
  ASSERT_EQ(found.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(found[i].class_name);
    EXPECT_EQ(found[i].name, expected[i].first);
    EXPECT_EQ(found[i].order, expected[i].second);
    const bool widget_group =
        found[i].class_name == "WidgetClass" || found[i].class_name == "WidgetComponentClass";
    EXPECT_EQ(found[i].group, ClassHash(widget_group ? "WidgetManager" : "GameProject"));
  }
}

}  // namespace
}  // namespace tsr
