/*
 * Checks what the widget framework registers at start-up and in which order. Class descriptors are
 * read from the process-wide registrator list, script registrators from their own linked list, and
 * both are filtered down to the framework's entries because the lists are shared with other code.
 * The expected sequences combine an order or priority number with a tie rule: among equal numbers
 * the entry constructed later comes first. A last test checks that the statistics tool finds its
 * manager at the time of the draw.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "reflection/classes/base_class.h"
#include "reflection/classes/class_registrator.h"
#include "script/registration/script_registrator.h"
#include "visual/diag/diag_draw_tool.h"
#include "widgets/classes/widget_class.h"
#include "widgets/kind_registrations.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/manager/widget_manager_stats.h"
#include "widgets/script/frame_widget_natives.h"
#include "widgets/script/image_widget_natives.h"
#include "widgets/script/ui_widget_natives.h"
#include "widgets/script/widget_library_enums.h"
#include "widgets/script/widget_script_registrators.h"
#include "widgets/script/workspace_widget_natives.h"

namespace tsr {
namespace {

// A copy of what one registrator and its descriptor report. The strings are owned here because the
// descriptor is destroyed before the list is compared.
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
    // The group is tested on the registrator first, so descriptors of other groups are not created
    // at all.
    if (r->GetGroupKey() != kGroups[0] && r->GetGroupKey() != kGroups[1]) continue;
    // CreateClass hands over a new descriptor, which the unique_ptr destroys at the end of this
    // pass.
    std::unique_ptr<BaseClass> descriptor(r->CreateClass());
    // ASSERT_NE cannot be used in a function that returns a value, so a null descriptor is
    // reported here and skipped on the next line.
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
  // The loop below reads both vectors by the same index, so a different size has to end the test
  // first.
  ASSERT_EQ(found.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(found[i].class_name);
    EXPECT_EQ(found[i].name, expected[i].first);
    EXPECT_EQ(found[i].order, expected[i].second);
    // Two of the seven classes belong to the WidgetManager group; the other five are in
    // GameProject.
    const bool widget_group =
        found[i].class_name == "WidgetClass" || found[i].class_name == "WidgetComponentClass";
    EXPECT_EQ(found[i].group, ClassHash(widget_group ? "WidgetManager" : "GameProject"));
  }
}

TEST(WidgetRegistratorsTest, BaseDescriptorsComeBeforeTheirKinds) {
  // The descriptor of the widget base class must be in the list, and no widget kind may stand
  // before it. The message is built only when the check fails, so front() is not called on an
  // empty list.
  const test::WidgetManagerList list = test::ListWidgetManagerClasses();
  ASSERT_GE(list.widget_class_at, 0);
  EXPECT_TRUE(list.kinds_before_widget_class.empty()) << list.kinds_before_widget_class.front();
}

// The framework's own kinds, at the orders their class depths give; the library's, the text
// widgets' and the console's are registered by their libraries.
TEST(WidgetRegistratorsTest, TheFrameworkKindsRegisterOnceAtTheirOrder) {
  // Eight names are asked for and two come back: a name that is not registered is left out of the
  // result, so the comparison also shows that the other six are absent.
  const std::map<std::string, uint32_t> expected = {{"RTTextureWidgetClass", 3},
                                                    {"WorkspaceWidgetClass", 4}};
  EXPECT_EQ(
      test::WidgetManagerOrders({"RTTextureWidgetClass", "WorkspaceWidgetClass",
                                 "ButtonWidgetClass", "CheckBoxWidgetClass", "WindowWidgetClass",
                                 "TextWidgetClass", "TextWidgetTooltip", "ConsoleWidgetClass"}),
      expected);
}

TEST(WidgetRegistratorsTest, ScriptRegistratorsFollowPriorityThenLatestConstructedFirst) {
  // The framework's script registrators in construction order; the handler and component
  // classes and the WidgetType constants carry priorities 1, 2 and 1000, the rest 0.
  const std::vector<const ScriptRegistrator*> expected = {
      &WorkspaceWidgetRegistrator,  // priority 0, constructed after WidgetClassesRegistrator
      &ScaleModeRegistrator,
      &RenderTargetWidgetFormatRegistrator,
      &RenderTargetWidgetBlendModeRegistrator,
      &UIWidgetRegistrator,
      &FrameWidgetRegistrator,
      &ImageWidgetRegistrator,
      &WidgetRegistrator,
      &ScriptedWidgetEventHandlerClassRegistrator,
      &ScriptedWidgetComponentClassRegistrator,
      &WidgetClassesRegistrator,
  };
  std::vector<const ScriptRegistrator*> listed;
  // Keeps the list order while dropping foreign entries, so other registrators may stand between
  // the expected ones.
  for (ScriptRegistrator* r = *GetScriptRegistratorList(); r != nullptr; r = r->next) {
    if (std::find(expected.begin(), expected.end(), r) != expected.end()) listed.push_back(r);
  }
  EXPECT_EQ(listed, expected);
}

TEST(WidgetRegistratorsTest, TheStatisticsToolDrawsThroughTheManagerWhileOneExists) {
  // Stores the three pointers as received, which shows that the tool passes them on unchanged and
  // in order.
  struct StatsManager : WidgetManager {
    void DrawStats(void* first, void* second, void* third) override {
      drawn.push_back({first, second, third});
    }
    std::vector<std::vector<void*>> drawn;
  };
  const std::vector<DiagDrawTool*> tools = ListDiagDrawTools();
  EXPECT_NE(std::find(tools.begin(), tools.end(), &WidgetManagerStatsTool), tools.end());

  int a = 0;
  int b = 0;
  // A manager left alive by another test would receive the next draw, so its absence is required
  // first.
  ASSERT_EQ(GetWidgetManager(), nullptr);
  WidgetManagerStatsTool.Draw(&a, &b, nullptr);  // no manager: nothing to reach
  {
    // Building a manager is enough for the tool to find it; nothing is handed over. The inner
    // scope destroys it before the test ends.
    StatsManager manager;
    WidgetManagerStatsTool.Draw(&a, &b, nullptr);
    EXPECT_EQ(manager.drawn, (std::vector<std::vector<void*>>{{&a, &b, nullptr}}));
  }
}

}  // namespace
}  // namespace tsr
