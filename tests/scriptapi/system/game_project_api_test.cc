// The "GameProject" natives over a settable game project: add-on GUID lists, lookups of an
// add-on's ID and title by exact GUID, the vanilla id test and the configuration containers;
// and the registrators' binding.

#include "scriptapi/system/game_project_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/project/game_project.h"
#include "reflection/classes/base_class.h"
#include "reflection/containers/base_source.h"
#include "reflection/containers/property_set.h"
#include "reflection/variables/variable_decl.h"
#include "script/containers/element_array.h"
#include "script/containers/script_string.h"
#include "script/registration/script_registrator.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "support/script/bound_natives.h"
#include "support/script/native_call.h"
#include "support/script/script_array_vars.h"
#include "support/script/script_module.h"
#include "support/script/script_values.h"
#include "support/worlds/settable_game_project.h"

namespace tsr {
namespace {

using test::ScriptArrayVars;

// Runs the natives bound to a bare script class "GameProject" against a project that the test
// fills by hand. Tests put add-on records or a settings container into project_, which the
// constructor installs as the global project, then call a native by name through Call and read the
// result variable. Results are preset with marker values, so a native that writes nothing is
// noticed. The destructor puts the former project back, also after tests that install null.
class GameProjectApiTest : public ::testing::Test {
 protected:
  GameProjectApiTest() {
    // Addon writes the GUID, ID and title by variable index, so the variables are registered
    // before any record is made.
    project_class_.RegisterVariables(nullptr, nullptr);
    // The class has to be in the module before Link runs. Link returns true without it as well,
    // but then records no class, as the session storage part of the first test shows.
    type_ = m_.AddClass("GameProject");
    ScriptRegistratorArgs args{nullptr, m_.module(), kScriptRegistratorBind};
    EXPECT_TRUE(API::GameProjectAPIRegistrator.Link(args));
    // SetGameProject hands back the project it replaces. It is kept because project_ dies with the
    // fixture and must not stay installed.
    previous_ = SetGameProject(&project_);
  }
  ~GameProjectApiTest() override { SetGameProject(previous_); }

  // An add-on record; a null text leaves the variable unset.
  GameProjectData* Addon(const char* guid, const char* id, const char* title) {
    RefPtr<BaseContainer> made = project_class_.CreateContainer(ResourceName());
    const std::pair<uint32_t, const char*> texts[] = {{GameProjectClass::guid_index, guid},
                                                      {GameProjectClass::id_index, id},
                                                      {GameProjectClass::title_index, title}};
    for (const auto& [index, text] : texts) {
      // Skipping a null, instead of writing an empty text, lets the class default show through:
      // the record "0000000000000002" below answers "TessarynBasedGame" as its ID.
      if (text != nullptr) {
        *made->GetWritableValue<VariableType::kString>(index) = DynStringBase(text);
      }
    }
    // The caller gets a plain pointer that holds no reference, so the fixture keeps one to make
    // the record outlive this function.
    addons_.push_back(made);
    return ItemCast<GameProjectData>(made.Get());
  }

  Variable* Strings(std::vector<const char*> texts) {
    Variable* v = arrays_.Make(m_.root()->stringType, "array<string>");
    for (const char* text : texts) {
      ScriptString cell;
      ScriptStrings::FromText(&cell, text);
      ScriptStringArray::InsertAt(ScriptArrayVars::Elements<ScriptString>(v), UINT32_MAX, &cell);
    }
    return v;
  }
  // Copies the texts, so comparisons go by content and the result stays valid when a later native
  // call rewrites the array.
  static std::vector<std::string> TextsOf(Variable* v) {
    std::vector<std::string> out;
    for (const ScriptString& s : ScriptArrayVars::Elements<ScriptString>(v)) {
      out.emplace_back(s.text);
    }
    return out;
  }

  void Call(const char* name, std::vector<Variable*> args, Variable* result) {
    Funct* f = test::BoundFunction(type_, name);
    // ASSERT_NE leaves only this function when the name is not bound. The helpers below then go on
    // and return their marker value, which fails the caller's comparison too.
    ASSERT_NE(f, nullptr) << name;
    test::CallNative(reinterpret_cast<ScriptNative>(f->code), f, std::move(args), result);
  }
  std::string CallText(const char* name, const char* argument) {
    // The preset text separates a native that wrote "" from one that wrote nothing, since "" is
    // the expected answer for an unknown GUID.
    Variable* result = values_.Text("unwritten");
    Call(name, {values_.Text(argument)}, result);
    return result->value.text;
  }
  // The handle written, or 0xDEAD when none was.
  uintptr_t CallHandle(const char* name, std::vector<Variable*> args) {
    Variable* result = values_.HandleResult();
    Call(name, std::move(args), result);
    return static_cast<uintptr_t>(result->value.bits);
  }

  test::ScriptModule m_;
  // Built from m_.module(), as values_ is, so m_ has to stay declared above both.
  ScriptArrayVars arrays_{m_.module()};
  GameProjectClass project_class_{"GameProject", nullptr};
  test::SettableGameProject project_;
  GameProject* previous_ = nullptr;
  Class* type_ = nullptr;
  std::vector<RefPtr<BaseContainer>> addons_;
  // Last, so the variables let go of what they hold before the rest goes.
  test::ScriptValues values_{m_.module()};
};

// The GameProject registrator, linked by the constructor, fills its class with natives. The
// GameSessionStorage one adds no function and only remembers the class it found.
TEST_F(GameProjectApiTest, RegistratorsBindInOrderOrOnlyRecordTheirClass) {
  const std::vector<test::ExpectedNative> natives = {
      "GetAvailableAddons",     "GetLoadedAddons", "GetAddonID",
      "GetAddonTitle",          "IsVanillaAddon",  "GetModuleConfig",
      "GetGameProjectSettings",
  };
  test::ExpectNativesInOrder(type_, natives);
  EXPECT_EQ(API::GameProjectAPIRegistrator.scriptClass, type_);

  ScriptRegistratorArgs args{nullptr, m_.module(), kScriptRegistratorBind};
  // True here does not mean that the class was found; scriptClass tells that.
  EXPECT_TRUE(API::GameSessionStorageRegistrator.Link(args));
  EXPECT_EQ(API::GameSessionStorageRegistrator.scriptClass, nullptr);  // not declared
  Class* storage = m_.AddClass("GameSessionStorage");
  // Linking again with the same arguments picks up the class declared since the first attempt.
  EXPECT_TRUE(API::GameSessionStorageRegistrator.Link(args));
  EXPECT_EQ(API::GameSessionStorageRegistrator.scriptClass, storage);
  EXPECT_EQ(storage->functions.Count(), 0u);
}

// Both natives replace the content of the array they are given instead of adding to it: one old
// entry becomes three, and four become one.
TEST_F(GameProjectApiTest, AddonListsResizeTheArrayToTheirGuids) {
  GameProjectData* winter = Addon("58D0FC0B9F3A4C1E", "Winter", nullptr);
  GameProjectData* unnamed = Addon(nullptr, "Unnamed", nullptr);
  project_.available.Push(winter);
  project_.available.Push(nullptr);  // a hole reads as a record without GUID
  project_.available.Push(unnamed);
  // Only one record is loaded while three entries are available, so a mix-up of the two lists
  // would show in the counts.
  project_.loaded.Push(winter);

  Variable* grown = Strings({"old"});
  Call("GetAvailableAddons", {grown}, nullptr);
  EXPECT_EQ(TextsOf(grown), (std::vector<std::string>{"58D0FC0B9F3A4C1E", "", ""}));

  Variable* shrunk = Strings({"a", "b", "c", "d"});
  Call("GetLoadedAddons", {shrunk}, nullptr);
  EXPECT_EQ(TextsOf(shrunk), std::vector<std::string>{"58D0FC0B9F3A4C1E"});

  SetGameProject(nullptr);  // no project: no add-ons
  // The array still holds three entries from the first call, so an empty array proves that the
  // native clears it even without a project.
  Call("GetAvailableAddons", {grown}, nullptr);
  EXPECT_TRUE(TextsOf(grown).empty());
}

// An add-on that is found but has no ID or title of its own answers with the class defaults, while
// a GUID that is not found answers with an empty text.
TEST_F(GameProjectApiTest, AddonIdAndTitleByExactGuidOfAnAvailableAddon) {
  project_.available.Push(Addon("58D0FC0B9F3A4C1E", "WinterMap", "Winter Map"));
  project_.available.Push(Addon("0000000000000002", nullptr, nullptr));  // the class defaults
  project_.loaded.Push(Addon("00000000000000AB", "LoadedOnly", "Loaded Only"));
  struct Case {
    const char* guid;
    const char* id;
    const char* title;
  };
  // The third GUID is the first one without its last character, so a match on a mere prefix would
  // fail here.
  const Case cases[] = {
      {"58D0FC0B9F3A4C1E", "WinterMap", "Winter Map"},
      {"58d0fc0b9f3a4c1e", "", ""},  // letter case counts
      {"58D0FC0B9F3A4C1", "", ""},
      {"0000000000000002", "TessarynBasedGame", "Tessaryn Based Game"},
      {"00000000000000AB", "", ""},  // only available add-ons are looked up
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CallText("GetAddonID", c.guid), c.id) << c.guid;
    EXPECT_EQ(CallText("GetAddonTitle", c.guid), c.title) << c.guid;
  }
  // The GUID asked for next answered "WinterMap" a moment ago, so the empty text comes from the
  // missing project alone.
  SetGameProject(nullptr);
  EXPECT_EQ(CallText("GetAddonID", "58D0FC0B9F3A4C1E"), "");
}

// No add-on is pushed into the project, so the answers do not depend on the add-on lists. Letter
// case counts here as well, and an empty GUID is not vanilla.
TEST_F(GameProjectApiTest, VanillaAddonIsTheBaseGameOrTheConfiguredId) {
  struct Case {
    const char* guid;
    bool vanilla;
  };
  const Case cases[] = {
      {"3E9D27B0C41F8A65", true}, {"3e9d27b0c41f8a65", false}, {"0", true}, {"", false}};
  for (const Case& c : cases) {
    Variable* result = values_.Var(m_.root()->boolType);
    // 0xEE is neither true nor false, so a native that leaves the result alone fails for both
    // expected answers.
    result->value.bits = 0xEE;
    Call("IsVanillaAddon", {values_.Text(c.guid)}, result);
    EXPECT_EQ(result->value.bits, c.vanilla ? 1u : 0u) << c.guid;
  }
}

TEST_F(GameProjectApiTest, ModuleConfigIsTheSettingsSourceOfThatName) {
  BaseClass settings_class("ProjectSettings", nullptr);
  // The registration order gives the indexes used below: Physics is 0, Audio is 1 and Version is
  // 2.
  for (const auto& [type, name] :
       {std::pair{VariableType::kObject, "Physics"}, std::pair{VariableType::kObject, "Audio"},
        std::pair{VariableType::kInteger, "Version"}}) {
    VariableDecl decl;
    decl.ConstructIntEnum(type, name, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    settings_class.RegisterVariable(decl);
  }
  BaseClass module_class("ModuleSettings", nullptr);
  RefPtr<PropertySet> defaults(new PropertySet(&settings_class));
  RefPtr<PropertySet> settings(new PropertySet(&settings_class));
  // With defaults as the ancestor, a variable not set in settings is read from there. Physics is
  // set in settings and Audio only in defaults, so the two lookups cover the direct and the
  // inherited case.
  SetAncestor(settings.Get(), defaults.Get());
  RefPtr<BaseSource> physics(new BaseSource(&module_class));
  RefPtr<BaseSource> audio(new BaseSource(&module_class));
  *settings->GetWritableValue<VariableType::kObject>(0) = RefPtr<SharedItem>(physics.Get());
  *defaults->GetWritableValue<VariableType::kObject>(1) = RefPtr<SharedItem>(audio.Get());
  project_.settings = settings.Get();

  // CallHandle returns the handle as an integer, so objects are compared by address: the native
  // has to return the very same object, not an equal one.
  const auto address = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
  EXPECT_EQ(CallHandle("GetGameProjectSettings", {}), address(settings.Get()));
  EXPECT_EQ(CallHandle("GetModuleConfig", {values_.Text("Physics")}), address(physics.Get()));
  EXPECT_EQ(CallHandle("GetModuleConfig", {values_.Text("Audio")}),
            address(audio.Get()));  // inherited
  // "Version" exists but is an integer, and "Network" is not registered at all. Both must write a
  // null handle, which differs from the 0xDEAD left when nothing is written.
  EXPECT_EQ(CallHandle("GetModuleConfig", {values_.Text("Version")}), 0u);
  EXPECT_EQ(CallHandle("GetModuleConfig", {values_.Text("Network")}), 0u);

  // Without settings both natives write null, even for "Physics", which was found before.
  project_.settings = nullptr;
  EXPECT_EQ(CallHandle("GetModuleConfig", {values_.Text("Physics")}), 0u);
  EXPECT_EQ(CallHandle("GetGameProjectSettings", {}), 0u);
}

}  // namespace
}  // namespace tsr
