/*
 * Checks the project descriptors, the records created from them, the add-on lookup and the test
 * for vanilla add-on ids. A descriptor declares its table in RegisterVariables and then creates
 * containers, whose values are read through static index members of the descriptor class. Those
 * indexes are shared by the whole process and follow the latest registration, so a test that
 * shifts them has to register once more before it ends. The current category and the configured
 * vanilla id are shared in the same way. The add-on tests build their records in a fixture that
 * keeps them alive while the list holds plain pointers.
 */
#include "config/project/game_project.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/declared_variables.h"
#include "config/user/user_settings.h"
#include "reflection/classes/class_registry.h"
#include "system/strings/dyn_string.h"

namespace tsr {
namespace {

using test::ExpectVariables;
using test::Shown;

constexpr VariableType kString = VariableType::kString;

TEST(GameProjectConfigClassTest, DeclaresItsTableInTwoCategories) {
  // A null registry and a null parent give the bare table: nothing is inherited, and the object
  // variable finds no class to point to.
  GameProjectConfigClass config_class("GameProjectConfig", nullptr);
  config_class.RegisterVariables(nullptr, nullptr);
  ExpectVariables(
      config_class,
      {{VariableType::kResourceName, "WorldFile", nullptr, "resourcePickerSimple", "ent",
        "Default world file", "General"},
       {kString, "SplashScreenClass", nullptr, "editbox", nullptr,
        "Script class handling initial splash screen. Must be inherited from BaseLoadingAnim and "
        "be in GameLib script module.",
        "General"},
       {VariableType::kInteger, "PlatformHardware", "0", "combobox", nullptr, "Hardware", "Engine"},
       {kString, "ProductID", nullptr, "editbox", nullptr,
        "Product ID - Hexadecimal representation", "Engine"},
       {VariableType::kObject, "DefaultSettings", nullptr, "object", nullptr,
        "Defaults for engine user settings", "Engine"}});
  // Stops the test here on a wrong count, because the next lines index both categories.
  ASSERT_EQ(config_class.GetCategories().Count(), 2u);
  EXPECT_EQ(config_class.GetCategories()[0].sort_order, 0);
  EXPECT_EQ(config_class.GetCategories()[1].sort_order, 0);
  // Reset after the last group, so the next descriptor starts without one.
  EXPECT_EQ(VariableCategories::GetCurrentCategory(), -1);
  EXPECT_EQ(config_class.GetVariable(GameProjectConfigClass::default_settings_index).object_class,
            nullptr);  // no registry and no engine
  EXPECT_EQ(config_class.GetNamingKind(), 1u);
}

TEST(GameProjectConfigClassTest, PlatformHardwareOffersSixPlatforms) {
  GameProjectConfigClass config_class("GameProjectConfig", nullptr);
  config_class.RegisterVariables(nullptr, nullptr);
  const VariableDecl& decl =
      config_class.GetVariable(GameProjectConfigClass::platform_hardware_index);
  // The position in this list is the stored number: 0 is PC, 3 is PS4 and 5 is HEADLESS.
  const char* names[] = {"PC", "XBOX_ONE", "XBOX_SERIES", "PS4", "PS5", "HEADLESS"};
  // Has to hold before the loop, which indexes options with each value from 0 to 5.
  ASSERT_EQ(decl.options.Count(), 6u);
  for (int32_t value = 0; value < 6; ++value) {
    EXPECT_STREQ(decl.FindEnumNameByInt(value), names[value]);
    EXPECT_EQ(decl.options[value]->description, nullptr);
  }
  // The default is kept behind an untyped pointer, so it is checked for null and then read with
  // the integer type of the declaration. The 0 found there names PC.
  ASSERT_NE(decl.default_value, nullptr);
  EXPECT_EQ(*static_cast<const int32_t*>(decl.default_value), 0);
}

// The last column is null in each row, which is how a variable without a category is expected to
// look.
TEST(GameProjectClassTest, DeclaresItsTableWithoutCategories) {
  GameProjectClass project_class("GameProject", nullptr);
  project_class.RegisterVariables(nullptr, nullptr);
  // Three of the path variables share this description.
  const char* kSettingsFile = "Filename of setting file in profile dir";
  ExpectVariables(
      project_class,
      {{kString, "ID", "TessarynBasedGame", "editbox", nullptr, "Game ID", nullptr},
       {kString, "GUID", "", "editbox", nullptr,
        "Globally unique ID used to exact identification e.g. in the Workshop", nullptr},
       {kString, "TITLE", "Tessaryn Based Game", "editbox", nullptr, "Title to show in GUI",
        nullptr},
       {VariableType::kStringArray, "Dependencies", nullptr, "addonGUID", nullptr,
        "List of IDs of addons on which is dependent", nullptr},
       {kString, "EngineSettingsPath", "EngineUserSettings.conf", "editbox", nullptr, kSettingsFile,
        nullptr},
       {kString, "GameSettingsPath", "GameUserSettings.conf", "editbox", nullptr, kSettingsFile,
        nullptr},
       {kString, "InputSettingsPath", "InputUserSettings.conf", "editbox", nullptr, kSettingsFile,
        nullptr},
       {kString, "BrushLibraryPath", nullptr, "editbox", nullptr,
        "Path to the Brush Library root folder", nullptr},
       {kString, "WelcomeScreenConfig", nullptr, "editbox", nullptr, "Welcome screen config",
        nullptr},
       {kString, "FDDocumentationConfig", nullptr, "editbox", nullptr,
        "Forgedesk documentation config", nullptr},
       {VariableType::kObjectArray, "Configurations", nullptr, "", nullptr, nullptr, nullptr}});
  EXPECT_EQ(project_class.GetCategories().Count(), 0u);

  // The defaults read back through a container.
  RefPtr<BaseContainer> project = project_class.CreateContainer(ResourceName());
  // Nothing was stored in this container, so the texts can only come from the declarations.
  EXPECT_STREQ(project->GetString(GameProjectClass::id_index), "TessarynBasedGame");
  EXPECT_STREQ(project->GetString(GameProjectClass::guid_index), "");
  EXPECT_STREQ(project->GetString(GameProjectClass::title_index), "Tessaryn Based Game");
  EXPECT_STREQ(project->GetString(GameProjectClass::input_settings_path_index),
               "InputUserSettings.conf");
  // An array variable without a default still yields an array that can be dereferenced, with no
  // elements in it.
  EXPECT_EQ(
      project->GetArray<VariableType::kStringArray>(GameProjectClass::dependencies_index)->Count(),
      0u);
}

// A parent of the same class already holds the full table, so it is copied and nothing is declared
// again: 11 variables stay 11. A parent of another class is extended instead, which moves this
// class's indexes.
TEST(GameProjectClassTest, ParentOfTheSameClassCompletesTheTable) {
  GameProjectClass first("GameProject", nullptr);
  first.RegisterVariables(nullptr, nullptr);
  GameProjectClass copy("GameProject", nullptr);
  copy.RegisterVariables(nullptr, &first);
  EXPECT_EQ(copy.GetVariableCount(), first.GetVariableCount());

  // Another class's table comes first, then this class's own.
  GameProjectConfigClass other("GameProjectConfig", nullptr);
  other.RegisterVariables(nullptr, nullptr);
  GameProjectClass extended("GameProject", nullptr);
  extended.RegisterVariables(nullptr, &other);
  // The config class brings 5 variables and the project class adds 11, so 16 are expected, with ID
  // at position 5.
  ASSERT_EQ(extended.GetVariableCount(), other.GetVariableCount() + first.GetVariableCount());
  EXPECT_STREQ(extended.GetVariable(0).name, "WorldFile");
  EXPECT_STREQ(extended.GetVariable(other.GetVariableCount()).name, "ID");
  // The static index has moved from 0 to 5. A container of a class registered without a parent
  // would now be read at the wrong position.
  EXPECT_EQ(GameProjectClass::id_index, other.GetVariableCount());
  // Leaves the indexes as the other tests expect them.
  GameProjectClass("GameProject", nullptr).RegisterVariables(nullptr, nullptr);
}

// Containers are named by the given name's path alone; its GUID is not kept.
TEST(GameProjectClassTest, ContainersAreNamedByPathOnly) {
  // Neither class registers its variables: naming a container does not depend on the table.
  GameProjectClass project_class("GameProject", nullptr);
  GameProjectConfigClass config_class("GameProjectConfig", nullptr);
  struct Case {
    const char* name;
    const char* path;  // null: unnamed
  };
  // The cases are a GUID with a path, a path alone, a GUID alone and nothing. A GUID alone leaves
  // the container unnamed, because only the path counts.
  const Case cases[] = {{"{00000000000000AB}projects/a.gproj", "projects/a.gproj"},
                        {"Default", "Default"},
                        {"{00000000000000AB}", nullptr},
                        {"", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResourceName name;
    ResourceNameFromText(name, c.name);
    RefPtr<BaseContainer> project = project_class.CreateContainer(name);
    RefPtr<BaseContainer> config = config_class.CreateContainer(name);
    ASSERT_NE(ItemCast<GameProjectData>(project.Get()), nullptr);
    ASSERT_NE(ItemCast<GameProjectConfigData>(config.Get()), nullptr);
    for (BaseContainer* container : {project.Get(), config.Get()}) {
      if (c.path == nullptr) {
        EXPECT_FALSE(container->HasResourceName());
        continue;
      }
      // GetName() is dereferenced below, so a container without a name must end the test here.
      ASSERT_TRUE(container->HasResourceName());
      // Zero even for the first case, whose text carried the GUID AB.
      EXPECT_EQ(container->GetName()->guid, 0u);
      EXPECT_STREQ(ResourceName::GetPath(container->GetName()).data(), c.path);
    }
  }
}

// Holds only while nothing in the same process has installed a project before this test runs.
TEST(GameProjectTest, NoProjectUntilOneIsInstalled) {
  EXPECT_EQ(GetGameProject(), nullptr);
}

// Builds add-on records for the lookup. The list holds plain pointers, so owned_ keeps a reference
// to each record. Members are destroyed in reverse order, which releases the records before the
// descriptor they were created from.
class AddonListTest : public ::testing::Test {
 protected:
  // Also sets the static indexes that AddAddon and the tests use to write values.
  void SetUp() override { project_class_.RegisterVariables(nullptr, nullptr); }

  // A null guid leaves the variable unset, so the record reads the declared default. The returned
  // pointer is valid as long as the fixture, which owns the record.
  GameProjectData* AddAddon(const char* guid) {
    RefPtr<BaseContainer> addon = project_class_.CreateContainer(ResourceName());
    if (guid != nullptr) {
      *addon->GetWritableValue<VariableType::kString>(GameProjectClass::guid_index) =
          DynStringBase(guid);
    }
    owned_.push_back(addon);
    list_.Push(ItemCast<GameProjectData>(addon.Get()));
    return list_.Back();
  }

  GameProjectClass project_class_{"GameProject", nullptr};
  std::vector<RefPtr<BaseContainer>> owned_;
  GenericArray<GameProjectData*> list_;
};

TEST_F(AddonListTest, FindsTheFirstAddonWithTheGuid) {
  GameProjectData* unset = AddAddon(nullptr);  // reads the default: the empty text
  GameProjectData* first = AddAddon("58D0FC0B9F3A4C1E");
  // A duplicate GUID: the lookup must stop at the earlier record and not return this one.
  AddAddon("58D0FC0B9F3A4C1E");
  GameProjectData* other = AddAddon("0000000000000001");
  list_.Push(nullptr);  // a hole in the list is passed over

  EXPECT_EQ(FindAddonEntry(list_, "58D0FC0B9F3A4C1E"), first);
  // The copy in a std::string has its own address, so a match here proves that characters are
  // compared and not pointers.
  EXPECT_EQ(FindAddonEntry(list_, std::string("0000000000000001").c_str()), other);
  EXPECT_EQ(FindAddonEntry(list_, "58d0fc0b9f3a4c1e"), nullptr);  // case counts
  // One character short of the stored GUID: a prefix is no match.
  EXPECT_EQ(FindAddonEntry(list_, "58D0FC0B9F3A4C1"), nullptr);
  // The unset GUID reads as the empty text, so an empty search finds that record, and a null
  // search is treated the same way.
  EXPECT_EQ(FindAddonEntry(list_, ""), unset);
  EXPECT_EQ(FindAddonEntry(list_, nullptr), unset);
  EXPECT_EQ(FindAddonEntry(GenericArray<GameProjectData*>(), "58D0FC0B9F3A4C1E"), nullptr);
}

TEST_F(AddonListTest, AddonTextsReadEmptyWhenUnsetOrUndeclared) {
  GameProjectData* addon = AddAddon("58D0FC0B9F3A4C1E");
  *addon->GetWritableValue<VariableType::kString>(GameProjectClass::title_index) =
      DynStringBase("Winter Map");
  *addon->GetWritableValue<VariableType::kString>(GameProjectClass::id_index) = DynStringBase();
  EXPECT_STREQ(addon->GetAddonGuid(), "58D0FC0B9F3A4C1E");
  EXPECT_STREQ(addon->GetAddonTitle(), "Winter Map");
  EXPECT_STREQ(addon->GetAddonId(), "");  // set to the null string: read as empty

  // A record of a class without the project's table has none of the texts.
  BaseClass bare("Bare", nullptr);
  // The record sits on a descriptor with no variables, while the static indexes still hold
  // positions in the project's table. The getters have to notice that the variable is not there
  // and answer with the empty text.
  RefPtr<GameProjectData> owner(new GameProjectData(&bare, DynStringBase()));
  const GameProjectData& stranger = *owner;
  EXPECT_STREQ(stranger.GetAddonId(), "");
  EXPECT_STREQ(stranger.GetAddonGuid(), "");
  EXPECT_STREQ(stranger.GetAddonTitle(), "");
}

// A host that fills in only the active configuration offers no add-ons, settings or classes.
TEST(GameProjectTest, UnfilledAnswersAreNeutral) {
  // Overrides a single method, so the answers below come from the base class.
  struct ConfigurationOnly : GameProject {
    GameProjectConfigData* GetActiveConfiguration() const override { return nullptr; }
  } project;
  EXPECT_EQ(project.GetAvailableAddons().Count(), 0u);
  EXPECT_EQ(project.GetLoadedAddons().Count(), 0u);
  EXPECT_EQ(project.GetGameProjectSettings(), nullptr);
  alignas(8) unsigned char script_type[8] = {};  // only its address is asked about
  EXPECT_EQ(project.FindClassByTypename(reinterpret_cast<const VarType*>(script_type)), nullptr);
}

TEST(VanillaAddonIdTest, BaseGameIdAndConfiguredId) {
  struct Case {
    const char* id;
    bool vanilla;
  };
  // Two ids count as vanilla at a time: the fixed one of the base game and the configured one,
  // which is "0" until it is set. The comparison is exact, so lower case and "00" both fail.
  const Case unchanged[] = {{"3E9D27B0C41F8A65", true},
                            {"0", true},
                            {"3e9d27b0c41f8a65", false},
                            {"00", false},
                            {"", false},
                            {nullptr, false}};
  for (const Case& c : unchanged) {
    EXPECT_EQ(IsVanillaAddonId(c.id), c.vanilla) << Shown(c.id);
  }

  SetVanillaAddonId("5A2C0E7F11D94B83");
  EXPECT_TRUE(IsVanillaAddonId("5A2C0E7F11D94B83"));
  EXPECT_TRUE(IsVanillaAddonId(kBaseGameAddonId));
  // Setting an id replaces the configured one, so "0" no longer counts, while the base game's id
  // above still does.
  EXPECT_FALSE(IsVanillaAddonId("0"));
  SetVanillaAddonId(nullptr);  // reads as the empty text
  // With an empty configured id, null and the empty text both match it, although both failed in
  // the table above.
  EXPECT_TRUE(IsVanillaAddonId(nullptr));
  EXPECT_TRUE(IsVanillaAddonId(""));
  // Restores the starting id, which outlives this test and is what the table above relies on.
  SetVanillaAddonId("0");
}

}  // namespace
}  // namespace tsr
