// Script project settings: the golden declaration tables, and the merge of
// several sources read from container text files.
#include "config/project/script_project_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/containers/container_input_adapter.h"
#include "formats/containers/load_container.h"
#include "reflection/containers/base_container.h"
#include "reflection/containers/base_source.h"
#include "support/files/temp_dir.h"
#include "support/files/test_paths.h"
#include "support/reflection/declaration_dump.h"
#include "system/io/stream.h"
#include "system/resources/resource_name.h"

namespace tsr {
namespace {

TEST(ScriptProjectSettingsTest, EveryFieldOfEveryDeclarationMatchesItsTable) {
  test::ModuleWalk walk("GameProject");
  const std::string expected = test::ReadFixture("config/script_project_settings.txt");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(test::DumpClasses(walk, {"ScriptModulePathClass", "ScriptConfigurationClass",
                                     "ScriptProjectManagerSettings"}),
            expected);
}

// The names are compared as one ordered list, so a further class whose name starts with Script, or
// a change in declaration order, fails here even if the field tables still match.
TEST(ScriptProjectSettingsTest, TheItemClassesStandNewestFirstBeforeTheSettings) {
  test::ModuleWalk walk("GameProject");
  std::vector<std::string> listed;
  for (const auto& descriptor : walk.descriptors()) {
    const std::string name = descriptor->GetName();
    // Searching backwards from position 0 can match only at index 0, which makes this a prefix
    // test: a name with Script further in is passed over.
    if (name.rfind("Script", 0) == 0) listed.push_back(name);
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"ScriptModulePathClass", "ScriptConfigurationClass",
                                              "ScriptProjectManagerSettings"}));
}

class ScriptProjectMergeTest : public ::testing::Test {
 protected:
  // The lookup result is stored unchecked because a gtest ASSERT cannot be used in a constructor.
  // Each test therefore asserts settings_class_ before it calls Chain.
  ScriptProjectMergeTest() : walk_("GameProject") {
    settings_class_ = static_cast<ScriptProjectManagerSettingsClass*>(
        walk_.registry().FindByName("ScriptProjectManagerSettings"));
  }

  // Parses one fixture against the walk's registry. The text is a local declared before the
  // stream, so the bytes outlive the reading. Failures are reported with EXPECT, since ASSERT
  // cannot leave a function that returns a value; the test then goes on with whatever root came
  // back.
  RefPtr<BaseContainer> Load(const char* fixture) {
    const std::string text = test::ReadFile(test::TestDataDir() + "/config/" + fixture);
    ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
    CBufferInputStream in(text.data(), text.size());
    RefPtr<BaseContainer> root;
    LoadContainer(&adapter, root, ResourceName(), &in, &walk_.registry(), nullptr);
    EXPECT_TRUE(adapter.Succeeded()) << fixture;
    EXPECT_TRUE(root) << fixture;
    return root;
  }

  // Takes the list by value so that a test can pass raw pointers in braces. The RefPtr locals of
  // the test keep the sources alive during the call.
  BaseContainer* Chain(std::vector<BaseContainer*> sources) {
    return settings_class_->ChainSources(sources);
  }

  // A null path becomes an empty string, because building a std::string from a null pointer is
  // undefined.
  static std::string NameOf(const BaseContainer* item) {
    const char* path = ResourceName::GetPath(item->GetName()).data();
    return path ? path : "";
  }

  // "name: path path -> entry" per item, "-" for an unset entry point.
  static std::vector<std::string> Modules(const BaseContainer* settings) {
    // Lines follow the array order, so a comparison of the result checks the position of each
    // module and of each path, not just their presence.
    std::vector<std::string> lines;
    const auto* modules = settings->GetArray<VariableType::kObjectArray>(
        ScriptProjectManagerSettingsClass::modules_index);
    for (const RefPtr<SharedItem>& entry : *modules) {
      const auto* module = ItemCast<BaseContainer>(entry.Get());
      std::string line = NameOf(module) + ":";
      const auto* paths =
          module->GetArray<VariableType::kResourceNameArray>(ScriptModulePathClass::paths_index);
      for (const ResourceName& path : *paths) {
        line += " " + std::string(ResourceName::GetPath(path).data());
      }
      const uint32_t entry_point = ScriptModulePathClass::entry_point_index;
      line += " -> ";
      // IsSet is asked first so that an entry point nobody set prints as "-" and differs from one
      // that was set to some text.
      line += module->IsSet(entry_point) ? module->GetString(entry_point) : "-";
      lines.push_back(line);
    }
    return lines;
  }

  // Gives "name: define define" per item, in stored order and with repeats kept, which is how a
  // define present in two sources becomes visible.
  static std::vector<std::string> Configurations(const BaseContainer* settings) {
    std::vector<std::string> lines;
    const auto* configurations = settings->GetArray<VariableType::kObjectArray>(
        ScriptProjectManagerSettingsClass::configurations_index);
    for (const RefPtr<SharedItem>& entry : *configurations) {
      const auto* configuration = ItemCast<BaseContainer>(entry.Get());
      std::string line = NameOf(configuration) + ":";
      const auto* defines = configuration->GetArray<VariableType::kStringArray>(
          ScriptConfigurationClass::defines_index);
      for (const DynStringBase& define : *defines) line += " " + std::string(define.data());
      lines.push_back(line);
    }
    return lines;
  }

  // Returns a borrowed pointer for identity checks and direct edits. The index is not checked, so
  // it must be below the module count.
  static BaseContainer* ModuleAt(const BaseContainer* settings, uint32_t i) {
    const auto* modules = settings->GetArray<VariableType::kObjectArray>(
        ScriptProjectManagerSettingsClass::modules_index);
    return ItemCast<BaseContainer>((*modules)[i].Get());
  }

  // Containers loaded by a test are locals of its body, so they are gone before this member and
  // the descriptors reached through it are destroyed.
  test::ModuleWalk walk_;
  ScriptProjectManagerSettingsClass* settings_class_ = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(ScriptProjectMergeTest, TwoSourcesMergeModulesAndConfigurationsByName) {
  ASSERT_NE(settings_class_, nullptr);
  RefPtr<BaseContainer> a = Load("script_project_a.conf");
  RefPtr<BaseContainer> b = Load("script_project_b.conf");
  // Remembered before the merge to show later that the game module was extended in place: its
  // pointer at index 1 must be unchanged, not just its text.
  BaseContainer* a_game = ModuleAt(a.Get(), 1);

  // The merge works inside the first source and returns that same pointer. For game, B's path is
  // appended to A's two and B's entry point MainB wins; for core, B has no entry point, so
  // CoreMain stays.
  EXPECT_EQ(Chain({a.Get(), b.Get()}), a.Get());
  // B's core goes into A's first core only; extra, only in B, comes after A's own.
  EXPECT_EQ(Modules(a.Get()), (Lines{
                                  "core: scripts/a/core scripts/b/core -> CoreMain",
                                  "game: scripts/a/game scripts/a/shared scripts/b/game -> MainB",
                                  "core: scripts/a/core2 -> -",
                                  "extra: scripts/b/extra -> ExtraMain",
                              }));
  EXPECT_EQ(ModuleAt(a.Get(), 1), a_game);
  // The clone is A's own object; B's stays B's.
  EXPECT_NE(ModuleAt(a.Get(), 3), ModuleAt(b.Get(), 0));
  // Defines are appended without removing duplicates: SHARED stands in the release item of both
  // sources and so appears twice. The debug item exists only in B and is added after A's own.
  EXPECT_EQ(Configurations(a.Get()), (Lines{
                                         "release: A_RELEASE SHARED B_RELEASE SHARED",
                                         "debug: B_DEBUG",
                                     }));
  // The later source is left as it was.
  EXPECT_EQ(Modules(b.Get()), (Lines{
                                  "extra: scripts/b/extra -> ExtraMain",
                                  "game: scripts/b/game -> MainB",
                                  "core: scripts/b/core -> -",
                              }));
  // Merging copies content across and must not link the later source into an ancestor chain.
  EXPECT_EQ(b->GetAncestor(), nullptr);
}

// Sources are folded in from left to right, so C meets the result of A and B. C's game module adds
// its path but has no entry point, which leaves the MainB that came from B.
TEST_F(ScriptProjectMergeTest, ThreeSourcesAccumulateAndAnUnsetEntryPointKeepsTheEarlierOne) {
  ASSERT_NE(settings_class_, nullptr);
  RefPtr<BaseContainer> a = Load("script_project_a.conf");
  RefPtr<BaseContainer> b = Load("script_project_b.conf");
  RefPtr<BaseContainer> c = Load("script_project_c.conf");

  EXPECT_EQ(Chain({a.Get(), b.Get(), c.Get()}), a.Get());
  // C's two tools modules: the first is cloned in, the second merged into that clone.
  EXPECT_EQ(Modules(a.Get()),
            (Lines{
                "core: scripts/a/core scripts/b/core -> CoreMain",
                "game: scripts/a/game scripts/a/shared scripts/b/game scripts/c/game -> MainB",
                "core: scripts/a/core2 -> -",
                "extra: scripts/b/extra -> ExtraMain",
                "tools: scripts/c/tools scripts/c/tools2 -> ToolsMain",
            }));
  // The debug item entered A as an addition from B, and C's defines then land in it. An item added
  // by one source is thus a merge target for the next.
  EXPECT_EQ(Configurations(a.Get()), (Lines{
                                         "release: A_RELEASE SHARED B_RELEASE SHARED",
                                         "debug: B_DEBUG C_DEBUG",
                                     }));
  // C's first tools module is not the one that took the second's paths.
  EXPECT_EQ(Modules(c.Get())[1], "tools: scripts/c/tools -> -");
}

TEST_F(ScriptProjectMergeTest, OneSourceOrNoneAndSourcesThatCannotBeMerged) {
  ASSERT_NE(settings_class_, nullptr);
  // An empty list has no first source to return, so the answer is null.
  EXPECT_EQ(Chain({}), nullptr);
  RefPtr<BaseContainer> a = Load("script_project_a.conf");
  const Lines before = Modules(a.Get());
  EXPECT_EQ(Chain({a.Get()}), a.Get());
  EXPECT_EQ(Modules(a.Get()), before);

  // The first source listed again, a null source and one of another class
  // add nothing.
  RefPtr<BaseContainer> other =
      walk_.registry().FindByName("ScriptModulePathClass")->CreateContainer(ResourceName());
  ASSERT_TRUE(other);
  // Without the skip, merging A into itself would append its paths again, for example
  // scripts/a/core a second time to the first core module.
  EXPECT_EQ(Chain({a.Get(), a.Get(), nullptr, other.Get()}), a.Get());
  EXPECT_EQ(Modules(a.Get()), before);

  // A later source that only inherits the first's arrays holds nothing new,
  // not even for the first's two modules named core.
  RefPtr<BaseContainer> heir = settings_class_->CreateContainer(ResourceName());
  SetAncestor(heir.Get(), a.Get());
  const Lines configurations_before = Configurations(a.Get());
  // If the inherited arrays were read as the heir's own content, A's first core would gain
  // scripts/a/core and scripts/a/core2, and the release defines would double.
  EXPECT_EQ(Chain({a.Get(), heir.Get()}), a.Get());
  EXPECT_EQ(Modules(a.Get()), before);
  EXPECT_EQ(Configurations(a.Get()), configurations_before);
}

TEST_F(ScriptProjectMergeTest, PathsAModuleOnlyInheritsAreKeptBeforeTheAppendedOnes) {
  ASSERT_NE(settings_class_, nullptr);
  RefPtr<BaseContainer> a = Load("script_project_a.conf");
  RefPtr<BaseContainer> b = Load("script_project_b.conf");
  RefPtr<BaseContainer> c = Load("script_project_c.conf");
  // A's game module takes its paths from C's game module instead of its own.
  BaseContainer* a_game = ModuleAt(a.Get(), 1);
  // Clearing the module's own value makes reads of its paths fall through to the ancestor set on
  // the next line.
  a_game->ClearValue(ScriptModulePathClass::paths_index);
  SetAncestor(a_game, ModuleAt(c.Get(), 0));

  Chain({a.Get(), b.Get()});
  // The inherited path has to be copied into the module before the append. An array started with
  // B's path alone would hide scripts/c/game.
  EXPECT_EQ(Modules(a.Get())[1], "game: scripts/c/game scripts/b/game -> MainB");
  // Shows that the append went into A's module and not into the ancestor's array it was reading
  // from.
  EXPECT_EQ(Modules(c.Get())[0], "game: scripts/c/game -> -");
}

TEST_F(ScriptProjectMergeTest, AFirstSourceThatOnlyInheritsItsItemsMergesIntoCopiesOfThem) {
  ASSERT_NE(settings_class_, nullptr);
  RefPtr<BaseContainer> a = Load("script_project_a.conf");
  RefPtr<BaseContainer> b = Load("script_project_b.conf");
  const Lines a_before = Modules(a.Get());
  RefPtr<BaseContainer> heir = settings_class_->CreateContainer(ResourceName());
  // The heir sets no arrays itself, so the modules and configurations it shows at this point
  // belong to A.
  SetAncestor(heir.Get(), a.Get());

  EXPECT_EQ(Chain({heir.Get(), b.Get()}), heir.Get());
  EXPECT_EQ(Modules(heir.Get()),
            (Lines{
                "core: scripts/a/core scripts/b/core -> CoreMain",
                "game: scripts/a/game scripts/a/shared scripts/b/game -> MainB",
                "core: scripts/a/core2 -> -",
                "extra: scripts/b/extra -> ExtraMain",
            }));
  // Equal text would not reveal sharing, so the pointers are compared: the heir must hold its own
  // core object, or B's path would have been written into A's.
  EXPECT_NE(ModuleAt(heir.Get(), 0), ModuleAt(a.Get(), 0));
  // The ancestor's own items are untouched.
  EXPECT_EQ(Modules(a.Get()), a_before);
  EXPECT_EQ(Configurations(a.Get()), (Lines{"release: A_RELEASE SHARED"}));
}

}  // namespace
}  // namespace tsr
