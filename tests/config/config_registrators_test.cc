/*
 * Checks how the configuration classes identify themselves and how their registrators are listed.
 * The first test builds descriptors and containers directly and compares class names, type keys
 * and ancestor chains. The others go through test::RegistratorsOf, which hands out registrators
 * constructed at start-up, including two probes defined here at namespace scope in a group apart
 * from the project's. The last test replays a module walk, which has to create and add the
 * descriptors before it registers their variables.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "config/project/editor_descriptors.h"
#include "config/project/editor_links.h"
#include "config/project/game_project.h"
#include "config/project/resource_manager_settings.h"
#include "config/strings/string_tables.h"
#include "config/support/module_settings.h"
#include "config/user/user_settings.h"
#include "config/user/video_user_settings.h"
#include "reflection/classes/class_registrator.h"
#include "reflection/classes/class_registry.h"
#include "support/reflection/registrators.h"

namespace tsr {
namespace {

// Keeps the order of the names, so the result can be compared element by element with what
// GetClassHashes writes.
std::vector<uint64_t> Hashes(const std::vector<const char*>& names) {
  std::vector<uint64_t> hashes;
  for (const char* name : names) hashes.push_back(ClassHash(name));
  return hashes;
}

TEST(ConfigClassTreeTest, EachClassAnswersItsChain) {
  UserSettingsClass user_class("UserSettings", nullptr);
  EngineUserSettingsClass engine_class("EngineUserSettings", nullptr);
  GameProjectConfigClass config_class("GameProjectConfig", nullptr);
  GameProjectClass project_class("GameProject", nullptr);
  FDDocumentationClass documentation_class("FDDocumentation", nullptr);
  WelcomeScreenClass welcome_class("WelcomeScreen", nullptr);
  ModuleSettingsClass module_class("ModuleSettings", nullptr);
  ModuleUserSettingsClass module_user_class("ModuleUserSettings", nullptr);
  ResourceManagerSettingsClass resource_class("ResourceManagerSettings", nullptr);
  VideoUserSettingsClass video_class("VideoUserSettings", nullptr);
  FDDocumentationLinkClass link_class("FDDocumentationLink", nullptr);
  StringTableItemClass item_class("StringTableItem", nullptr);
  // Locals are destroyed in reverse order, so these references are released before the descriptors
  // that created the containers.
  RefPtr<BaseContainer> user = user_class.CreateContainer(ResourceName());
  RefPtr<BaseContainer> engine = engine_class.CreateContainer(ResourceName());
  RefPtr<BaseContainer> config = config_class.CreateContainer(ResourceName());
  RefPtr<BaseContainer> project = project_class.CreateContainer(ResourceName());

  // Shared beginnings of the chains. A descriptor's depth is 2 plus its own levels, so
  // EngineUserSettingsClass stands at 4; a source container's is 5 plus its own, so the
  // EngineUserSettings container stands at 7.
  const std::vector<const char*> descriptor_root = {"BaseItem", "BaseClass"};
  const std::vector<const char*> source_root = {"BaseItem", "SharedItem", "BaseResourceObject",
                                                "BaseContainer", "BaseSource"};
  // Both vectors are taken by value, so appending the tail leaves the shared root unchanged for
  // the next row.
  auto with = [](std::vector<const char*> chain, std::vector<const char*> tail) {
    chain.insert(chain.end(), tail.begin(), tail.end());
    return chain;
  };
  struct Case {
    // Not owned: the descriptors and containers above outlive the table.
    const BaseItem* item;
    std::vector<const char*> chain;  // root first, the class itself last
  };
  // The container of GameProjectConfig shares only the first four ancestors with the source
  // containers and then passes through PropertySet, so its chain is written out in full instead of
  // being built from source_root.
  const Case cases[] = {
      {&user_class, with(descriptor_root, {"UserSettingsClass"})},
      {&engine_class, with(descriptor_root, {"UserSettingsClass", "EngineUserSettingsClass"})},
      {&config_class, with(descriptor_root, {"GameProjectConfigClass"})},
      {&project_class, with(descriptor_root, {"GameProjectClass"})},
      {&documentation_class, with(descriptor_root, {"FDDocumentationClass"})},
      {&welcome_class, with(descriptor_root, {"WelcomeScreenClass"})},
      {&module_class, with(descriptor_root, {"ModuleSettingsClass"})},
      {&module_user_class, with(descriptor_root, {"ModuleUserSettingsClass"})},
      {&resource_class,
       with(descriptor_root, {"ModuleSettingsClass", "ResourceManagerSettingsClass"})},
      {&video_class, with(descriptor_root, {"ModuleUserSettingsClass", "VideoUserSettingsClass"})},
      {&link_class, with(descriptor_root, {"FDDocumentationLinkClass"})},
      {&item_class, with(descriptor_root, {"StringTableItemClass"})},
      {user.Get(), with(source_root, {"UserSettings"})},
      {engine.Get(), with(source_root, {"UserSettings", "EngineUserSettings"})},
      {project.Get(), with(source_root, {"GameProjectData"})},
      {config.Get(),
       {"BaseItem", "SharedItem", "BaseResourceObject", "BaseContainer", "PropertySet",
        "GameProjectConfigData"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chain.back());
    EXPECT_STREQ(c.item->GetClassName(), c.chain.back());
    EXPECT_EQ(c.item->GetTypeKey(), ClassHash(c.chain.back()));
    // Has to stop the test on a mismatch: GetClassHashes receives a bare pointer without a length,
    // and the buffer is sized from the expected chain, so a deeper item would write past its end.
    ASSERT_EQ(c.item->GetDepth(), c.chain.size());
    std::vector<uint64_t> hashes(c.chain.size());
    c.item->GetClassHashes(hashes.data());
    EXPECT_EQ(hashes, Hashes(c.chain));
    // Starts at 1 because IsA does not answer for the root. BaseItem's hash is in the array
    // compared above, yet the next check expects IsA to deny it.
    for (size_t i = 1; i < c.chain.size(); ++i) EXPECT_TRUE(c.item->IsA(ClassHash(c.chain[i])));
    EXPECT_FALSE(c.item->IsA(BaseItem::kClassHash));
    // Names that are in the item's own chain are skipped: for ModuleSettingsClass only the other
    // two are tested. Wrapping the name in std::string makes the search compare characters rather
    // than pointers.
    for (const char* other : {"ModuleUserSettingsClass", "ModuleSettingsClass", "BaseContainer"}) {
      if (std::find(c.chain.begin(), c.chain.end(), std::string(other)) == c.chain.end()) {
        EXPECT_FALSE(c.item->IsA(ClassHash(other))) << other;
      }
    }
  }
}

// A registrator that creates nothing, in a group of its own.
class ProbeRegistrator final : public BaseClassRegistrator {
 public:
  // The separate group keeps the probe out of the "GameProject" walks below, which use each
  // created descriptor and would fail on the null that CreateClass returns here.
  explicit ProbeRegistrator(uint32_t order)
      : BaseClassRegistrator(ClassHash("TestConfigProbeModule"), order), order_(order) {}
  BaseClass* CreateClass() const override { return nullptr; }
  uint32_t GetOrder() const override { return order_; }

 private:
  uint32_t order_;
};

TEST(ConfigRegistratorsTest, ListHoldsTheProjectDescriptorsByOrderThenNewestFirst) {
  struct Expected {
    const char* name;
    uint32_t type_key;
    // A base has a lower order than the classes derived from it: ModuleSettings has 2,
    // ResourceManagerSettings has 3.
    uint32_t order;
    uint8_t editor_flag;
  };
  // The start-up sequence constructs them in the reverse order within each order.
  const Expected expected[] = {
      {"StringTableRuntime", StringTableRuntimeClass::kClassHash, 2, 1},
      {"StringTableItem", StringTableItemClass::kClassHash, 2, 0},
      {"StringTable", StringTableClass::kClassHash, 2, 1},
      {"WelcomeScreenLink", WelcomeScreenLinkClass::kClassHash, 2, 0},
      {"WelcomeScreen", WelcomeScreenClass::kClassHash, 2, 1},
      {"FDProjectListItem", FDProjectListItemClass::kClassHash, 2, 0},
      {"FDProjectList", FDProjectListClass::kClassHash, 2, 0},
      {"FDDocumentationLink", FDDocumentationLinkClass::kClassHash, 2, 0},
      {"FDDocumentation", FDDocumentationClass::kClassHash, 2, 1},
      {"UserSettings", UserSettingsClass::kClassHash, 2, 0},
      {"ModuleSettings", ModuleSettingsClass::kClassHash, 2, 0},
      {"GameProjectConfig", GameProjectConfigClass::kClassHash, 2, 0},
      {"GameProject", GameProjectClass::kClassHash, 2, 0},
      {"ModuleUserSettings", ModuleUserSettingsClass::kClassHash, 2, 0},
      {"EngineUserSettings", EngineUserSettingsClass::kClassHash, 3, 0},
      {"VideoUserSettings", VideoUserSettingsClass::kClassHash, 3, 0},
      {"ResourceManagerUserSettings", ResourceManagerUserSettingsClass::kClassHash, 3, 0},
      {"ResourceManagerSettings", ResourceManagerSettingsClass::kClassHash, 3, 0},
  };
  std::vector<std::string> names;
  // Cursor into the table, advanced only when the walk meets the name it stands on. A class that
  // is missing or comes too early leaves it stuck there, so it ends below 18 and the final check
  // prints the names actually seen.
  size_t next = 0;
  for (const BaseClassRegistrator* registrator : test::RegistratorsOf("GameProject")) {
    // CreateClass passes ownership to the caller, so each descriptor is freed at the end of its
    // turn.
    std::unique_ptr<BaseClass> descriptor(registrator->CreateClass());
    ASSERT_NE(descriptor, nullptr);
    names.push_back(descriptor->GetName());
    // Descriptors of other classes may share the group; these keep their relative order.
    if (next == std::size(expected) || names.back() != expected[next].name) continue;
    const Expected& want = expected[next++];
    EXPECT_EQ(descriptor->GetTypeKey(), want.type_key) << want.name;
    EXPECT_EQ(registrator->GetOrder(), want.order) << want.name;
    // The chain length follows from the order: order 2 gives BaseItem, BaseClass and the class
    // itself, so 3; order 3 has one more base in between, so 4.
    EXPECT_EQ(descriptor->GetDepth(), want.order + 1) << want.name;
    EXPECT_EQ(descriptor->GetEditorInfo()->flags[2], want.editor_flag) << want.name;
    EXPECT_EQ(descriptor->GetParent(), nullptr);
    // Creating a descriptor declares nothing yet; its variables appear only once RegisterVariables
    // has run.
    EXPECT_EQ(descriptor->GetVariableCount(), 0u);
  }
  EXPECT_EQ(next, std::size(expected)) << ::testing::PrintToString(names);
}

// Registrators of this file, which the list sorts among those of the
// configuration library's start-up sequence.
ProbeRegistrator g_last_probe(999);
// Its place among the other order-2 registrators depends on the construction order of statics in
// different source files, which the language does not fix. The test therefore compares it with
// order 3 only.
ProbeRegistrator g_order_2_probe(2);

TEST(ConfigRegistratorsTest, OrdersFromTwoFilesInterleaveByOrderAndTheHighestStandsLast) {
  const std::vector<const BaseClassRegistrator*> list = test::RegistratorsOf();
  for (size_t i = 1; i < list.size(); ++i) EXPECT_LE(list[i - 1]->GetOrder(), list[i]->GetOrder());
  // A registrator that is not in the list gets list.size(), so a missing order-2 probe fails the
  // comparison below instead of passing unnoticed.
  auto position = [&](const BaseClassRegistrator* r) {
    return std::find(list.begin(), list.end(), r) - list.begin();
  };
  // Among the order-2 registrators of both files, before every order-3 one of the library.
  const std::vector<const BaseClassRegistrator*> project = test::RegistratorsOf("GameProject");
  for (const BaseClassRegistrator* r : project) {
    if (r->GetOrder() == 3) {
      EXPECT_LT(position(&g_order_2_probe), position(r));
    }
  }
  // Nothing but order 999 follows the 999 probe.
  for (auto i = position(&g_last_probe); i < static_cast<ptrdiff_t>(list.size()); ++i) {
    EXPECT_EQ(list[i]->GetOrder(), 999u);
  }
  // Needed because the loop above does not run at all when the 999 probe is missing from the list.
  EXPECT_LT(position(&g_last_probe), static_cast<ptrdiff_t>(list.size()));
}

TEST(ConfigRegistratorsTest, AModuleWalkResolvesObjectClassesInItsRegistry) {
  ClassRegistry registry;
  // Owns the descriptors, while the registry is handed bare pointers to them.
  std::vector<std::unique_ptr<BaseClass>> descriptors;
  for (const BaseClassRegistrator* registrator : test::RegistratorsOf("GameProject")) {
    descriptors.emplace_back(registrator->CreateClass());
    registry.AddClass(descriptors.back().get());
  }
  // A second pass, because object classes are looked up while variables are registered.
  // GameProjectConfig has order 2 but refers to EngineUserSettings of order 3, which a single pass
  // would not have added yet.
  for (const std::unique_ptr<BaseClass>& descriptor : descriptors) {
    descriptor->RegisterVariables(&registry, nullptr);
  }
  BaseClass* config = registry.FindByName("GameProjectConfig");
  BaseClass* project = registry.FindByName("GameProject");
  ASSERT_NE(config, nullptr);
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(config->GetVariable(GameProjectConfigClass::default_settings_index).object_class,
            registry.FindByName("EngineUserSettings"));
  EXPECT_EQ(project->GetVariable(GameProjectClass::configurations_index).object_class, config);
}

}  // namespace
}  // namespace tsr
