/*
 * Exercises user settings objects: how they index and find nested module settings by class hash,
 * how a reader takes integers from them, and how freshly loaded settings inherit the project's
 * defaults. Test descriptors supply a layout that the real settings descriptors copy as their
 * parent. Containers are created from those descriptors and kept alive by the fixture. The project
 * is reached through one global pointer, so a test that sets it must clear it again before its
 * project object goes away.
 */
#include "config/user/user_settings.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "config/project/game_project.h"
#include "config/user/project_user_settings_reader.h"
#include "formats/containers/container_input_adapter.h"
#include "reflection/classes/class_registry.h"

namespace tsr {
namespace {

constexpr uint32_t kModuleUserSettingsHash = ClassHash("ModuleUserSettingsClass");

// A module settings class as the settings module derives them: IsA answers
// the module user settings base too.
class TestModuleSettingsClass : public BaseClass {
 public:
  TestModuleSettingsClass(const char* name, uint32_t hash, bool module_settings)
      : BaseClass(name, nullptr), hash_(hash), module_settings_(module_settings) {}

  // Answers its own hash, the base class's hashes and, if the flag is set, the module settings
  // base. The notes descriptor is built with the flag off, which keeps it out of the index.
  bool IsA(uint64_t class_hash) const override {
    return class_hash == hash_ || (module_settings_ && class_hash == kModuleUserSettingsHash) ||
           BaseClass::IsA(class_hash);
  }
  uint32_t GetTypeKey() const override { return hash_; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override {
    BaseClass::RegisterVariables(registry, parent);
    VariableDecl decl;
    // Quality is the first variable and so has index 0, the index the tests use with SetValueText
    // and GetInt. Its default text "1" reads back as the integer 1.
    decl.ConstructIntEnum(VariableType::kInteger, "Quality", 0, "1", "spinbox", nullptr, nullptr,
                          nullptr, 0);
    RegisterVariable(decl);
  }

 private:
  uint32_t hash_;
  bool module_settings_;
};

// The variables an engine gives its user settings through a parent
// descriptor: module settings objects, a second object of one module class,
// an object that is no module settings, and a plain value.
class TestSettingsLayoutClass : public BaseClass {
 public:
  TestSettingsLayoutClass(BaseClass* video, BaseClass* audio, BaseClass* notes)
      : BaseClass("TestSettingsLayout", nullptr), video_(video), audio_(audio), notes_(notes) {}

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override {
    BaseClass::RegisterVariables(registry, parent);
    // The order of these registrations fixes the variable indices and must agree with the
    // constants below.
    AddObject("Video", video_);
    VariableDecl decl;
    decl.ConstructIntEnum(VariableType::kInteger, "Volume", 0, "3", "spinbox", nullptr, nullptr,
                          nullptr, 0);
    RegisterVariable(decl);
    AddObject("VideoAgain", video_);
    AddObject("Audio", audio_);
    AddObject("Notes", notes_);
  }

  static constexpr uint32_t kVideo = 0, kVolume = 1, kVideoAgain = 2, kAudio = 3, kNotes = 4;

 private:
  void AddObject(const char* name, BaseClass* object_class) {
    VariableDecl decl;
    decl.ConstructIntEnum(VariableType::kObject, name, 0, nullptr, "object", nullptr, nullptr,
                          nullptr, 0);
    // The class is set on the registered variable, found by the index RegisterVariable returns,
    // and not on the local declaration.
    GetVariable(RegisterVariable(decl)).object_class = object_class;
  }

  // Borrowed pointers: the descriptors belong to the fixture, which declares them ahead of the
  // layout.
  BaseClass* video_;
  BaseClass* audio_;
  BaseClass* notes_;
};

class UserSettingsTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kVideoHash = ClassHash("TestVideoSettingsClass");
  static constexpr uint32_t kAudioHash = ClassHash("TestAudioSettingsClass");
  static constexpr uint32_t kNotesHash = ClassHash("TestNotesClass");

  void SetUp() override {
    // The casts give the braced list a single element type, without which the loop could not
    // deduce one.
    for (BaseClass* descriptor :
         {static_cast<BaseClass*>(&video_), static_cast<BaseClass*>(&audio_),
          static_cast<BaseClass*>(&notes_), static_cast<BaseClass*>(&layout_)}) {
      descriptor->RegisterVariables(nullptr, nullptr);
    }
    // The layout must have its variables by now, because the two settings descriptors copy them
    // from it as their parent.
    engine_settings_class_.RegisterVariables(&registry_, &layout_);
    user_settings_class_.RegisterVariables(&registry_, &layout_);
  }

  // Returns a raw pointer whose container is held by owned_, so it stays valid until the fixture
  // is destroyed. Tests that want named settings pass a path.
  UserSettings* NewEngineSettings(const char* name = "") {
    ResourceName resource_name;
    ResourceNameFromText(resource_name, name);
    owned_.Push(engine_settings_class_.CreateContainer(resource_name));
    return ItemCast<UserSettings>(owned_.Back().Get());
  }

  TestModuleSettingsClass video_{"TestVideoSettings", kVideoHash, true};
  TestModuleSettingsClass audio_{"TestAudioSettings", kAudioHash, true};
  TestModuleSettingsClass notes_{"TestNotes", kNotesHash, false};
  TestSettingsLayoutClass layout_{&video_, &audio_, &notes_};
  ClassRegistry registry_;
  UserSettingsClass user_settings_class_{"UserSettings", nullptr};
  EngineUserSettingsClass engine_settings_class_{"EngineUserSettings", nullptr};
  GameProjectConfigClass config_class_{"GameProjectConfig", nullptr};
  // Released before the descriptors above.
  GenericArray<RefPtr<BaseContainer>> owned_;
};

TEST_F(UserSettingsTest, DescriptorsInheritTheirVariablesAndMakeTheirOwnContainers) {
  EXPECT_EQ(engine_settings_class_.GetVariableCount(), layout_.GetVariableCount());
  EXPECT_EQ(user_settings_class_.GetVariableCount(), layout_.GetVariableCount());
  UserSettingsClass alone("UserSettings", nullptr);
  // Set to 3 so that the reset to -1 checked below is the work of RegisterVariables, even with no
  // variables to declare.
  VariableCategories::SetCurrentCategory(3);
  alone.RegisterVariables(&registry_, nullptr);
  EXPECT_EQ(alone.GetVariableCount(), 0u);
  EXPECT_EQ(VariableCategories::GetCurrentCategory(), -1);

  EXPECT_EQ(user_settings_class_.GetModuleSettingsClassHash(), 0u);
  EXPECT_EQ(engine_settings_class_.GetModuleSettingsClassHash(), kModuleUserSettingsHash);

  ResourceName name;
  ResourceNameFromText(name, "{00000000000000C1}profile/EngineUserSettings.conf");
  RefPtr<BaseContainer> user = user_settings_class_.CreateContainer(name);
  RefPtr<BaseContainer> engine = engine_settings_class_.CreateContainer(name);
  EXPECT_EQ(user->GetTypeKey(), UserSettings::kClassHash);
  EXPECT_EQ(engine->GetTypeKey(), EngineUserSettings::kClassHash);
  EXPECT_EQ(user->GetName(), name);
  EXPECT_EQ(engine->GetName(), name);
  EXPECT_EQ(engine->GetClass(), &engine_settings_class_);
  // The layout declares Volume with the default text "3", so a new container reads 3 without
  // having set anything.
  EXPECT_EQ(engine->GetInt(TestSettingsLayoutClass::kVolume), 3);
}

// Of the five variables two are indexed: Video at 0 and Audio at 3. VideoAgain at 2 repeats the
// class of Video, Volume is no object, and Notes is no module settings class.
TEST_F(UserSettingsTest, IndexesTheFirstVariableOfEachModuleSettingsClass) {
  const UserSettings::ModuleSettingsIndex& index = NewEngineSettings()->GetModuleSettingsIndex();
  ASSERT_EQ(index.Count(), 2u);
  // Entries are ordered by class hash and not by variable index.
  EXPECT_LT(index[0].first, index[1].first);
  EXPECT_EQ(*const_cast<UserSettings::ModuleSettingsIndex&>(index).FindValue(kVideoHash),
            TestSettingsLayoutClass::kVideo);
  EXPECT_EQ(*const_cast<UserSettings::ModuleSettingsIndex&>(index).FindValue(kAudioHash),
            TestSettingsLayoutClass::kAudio);

  // A class that answers no module settings hash indexes nothing.
  RefPtr<BaseContainer> user = user_settings_class_.CreateContainer(ResourceName());
  // This descriptor has the same five variables but answers 0 as its module settings hash, so the
  // index stays empty.
  EXPECT_EQ(ItemCast<UserSettings>(user.Get())->GetModuleSettingsIndex().Count(), 0u);
}

TEST_F(UserSettingsTest, FindsItsOwnSettingsObjectByClassHash) {
  UserSettings* settings = NewEngineSettings();
  BaseContainer* video = settings->FindSettingsByClassHash(kVideoHash);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->GetClass(), &video_);
  EXPECT_EQ(settings->GetObject(TestSettingsLayoutClass::kVideo), video);
  // The second variable of the same class stays null: a lookup by hash leads to the first one and
  // does not fill the other.
  EXPECT_EQ(settings->GetObject(TestSettingsLayoutClass::kVideoAgain), nullptr);
  // A repeated lookup gives the same object, so values written through the pointer are found
  // again.
  EXPECT_EQ(settings->FindSettingsByClassHash(kVideoHash), video);
  EXPECT_EQ(settings->FindSettingsByClassHash(kAudioHash)->GetClass(), &audio_);

  // The layout has a Notes object, yet the lookup goes by the index, which has no entry for it.
  EXPECT_EQ(settings->FindSettingsByClassHash(kNotesHash), nullptr);
  EXPECT_EQ(settings->FindSettingsByClassHash(ClassHash("NoSuchSettingsClass")), nullptr);
  EXPECT_EQ(settings->FindSettingsByClassHash(0), nullptr);
}

// The game project as an embedding application provides it.
class TestGameProject : public GameProject {
 public:
  // Both getters return plain pointers that start out null, so a test can present a project with
  // either part absent.
  GameProjectConfigData* GetActiveConfiguration() const override { return config; }
  UserSettings* GetUserSettings() const override { return settings; }
  GameProjectConfigData* config = nullptr;
  UserSettings* settings = nullptr;
};

TEST_F(UserSettingsTest, TheEngineReadsIntegerSettingsFromTheProjectsUserSettings) {
  ProjectUserSettingsReader reader;
  int32_t value = -1;
  EXPECT_FALSE(reader.GetSettingsInt(kVideoHash, "Quality", value));  // no project

  TestGameProject project;
  SetGameProject(&project);
  EXPECT_FALSE(reader.GetSettingsInt(kVideoHash, "Quality", value));  // no user settings

  project.settings = NewEngineSettings();
  // Sets Quality on the video object alone; the audio object keeps its default and so shows that
  // the two are read separately.
  project.settings->FindSettingsByClassHash(kVideoHash)->SetValueText(0, "4");
  EXPECT_TRUE(reader.GetSettingsInt(kVideoHash, "Quality", value));
  EXPECT_EQ(value, 4);
  EXPECT_TRUE(reader.GetSettingsInt(kAudioHash, "Quality", value));
  EXPECT_EQ(value, 1);  // the declared default

  // Reset to a value no setting holds, so the check after the failed reads proves that they leave
  // the output argument alone.
  value = -1;
  EXPECT_FALSE(reader.GetSettingsInt(kVideoHash, "NoSuchVariable", value));
  EXPECT_FALSE(reader.GetSettingsInt(kNotesHash, "Quality", value));  // not module settings
  EXPECT_EQ(value, -1);
  // The project is a local of this test, and the global pointer would dangle once it is destroyed.
  SetGameProject(nullptr);
}

class DefaultSettingsTest : public UserSettingsTest {
 protected:
  void SetUp() override {
    UserSettingsTest::SetUp();
    // The engine settings class has to be in the registry before the configuration class
    // registers, so that its default settings variable resolves to this descriptor.
    registry_.AddClass(&engine_settings_class_);
    config_class_.RegisterVariables(&registry_, nullptr);
    ASSERT_EQ(
        config_class_.GetVariable(GameProjectConfigClass::default_settings_index).object_class,
        &engine_settings_class_);

    // The defaults get Volume 7 instead of the declared 3 and video Quality 4 instead of 1, so an
    // inherited value cannot be mistaken for a declared default.
    defaults_ = NewEngineSettings();
    *defaults_->GetWritableValue<VariableType::kInteger>(TestSettingsLayoutClass::kVolume) = 7;
    defaults_->FindSettingsByClassHash(kVideoHash)->SetValueText(0, "4");
    config_ = NewConfig(defaults_);
    project_.config = config_;
    SetGameProject(&project_);
  }
  // project_ is a fixture member, so the global pointer is cleared before the fixture is
  // destroyed.
  void TearDown() override { SetGameProject(nullptr); }

  // A configuration whose "DefaultSettings" is `defaults` (null: not set).
  GameProjectConfigData* NewConfig(BaseContainer* defaults) {
    owned_.Push(config_class_.CreateContainer(ResourceName()));
    if (defaults != nullptr) {
      *owned_.Back()->GetWritableValue<VariableType::kObject>(
          GameProjectConfigClass::default_settings_index) = RefPtr<SharedItem>(defaults);
    }
    return ItemCast<GameProjectConfigData>(owned_.Back().Get());
  }

  // Calls the adapter's hook for a loaded object directly. No text is parsed, so the container
  // keeps the values the test gave it.
  static void Load(BaseContainer* container) {
    ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
    adapter.OnObjectLoaded(container, nullptr);
  }

  UserSettings* defaults_ = nullptr;
  GameProjectConfigData* config_ = nullptr;
  TestGameProject project_;
};

TEST_F(DefaultSettingsTest, UnnamedSettingsInheritTheProjectDefaults) {
  UserSettings* loaded = NewEngineSettings();
  // Fetched before the load so that the nested object exists when the ancestor is set, and its own
  // ancestor can be checked afterwards.
  BaseContainer* own_video = loaded->FindSettingsByClassHash(kVideoHash);
  Load(loaded);
  EXPECT_EQ(loaded->GetAncestor(), defaults_);
  EXPECT_EQ(loaded->GetInt(TestSettingsLayoutClass::kVolume), 7);
  // Nested settings objects inherit from their counterparts as well.
  EXPECT_EQ(own_video->GetAncestor(), defaults_->GetObject(TestSettingsLayoutClass::kVideo));
  EXPECT_EQ(own_video->GetInt(0), 4);
}

TEST_F(DefaultSettingsTest, NamedOrOtherClassSettingsKeepTheirAncestor) {
  UserSettings* named = NewEngineSettings("profile/EngineUserSettings.conf");
  UserSettings* previous = NewEngineSettings();
  // Defaults are available here, so keeping the previous ancestor shows that the name alone rules
  // them out. The second half has no name but another class.
  SetAncestor(named, previous);
  Load(named);
  EXPECT_EQ(named->GetAncestor(), previous);

  RefPtr<BaseContainer> user = user_settings_class_.CreateContainer(ResourceName());
  Load(user.Get());
  EXPECT_EQ(user->GetAncestor(), nullptr);
}

TEST_F(DefaultSettingsTest, NothingToInheritWithoutProjectConfigurationOrDefaults) {
  UserSettings* loaded = NewEngineSettings();
  // Takes away one link at a time: first the defaults in the configuration, then the
  // configuration, then the project. The same settings object serves throughout, as it must still
  // have no ancestor after each load.
  project_.config = NewConfig(nullptr);
  Load(loaded);
  EXPECT_EQ(loaded->GetAncestor(), nullptr);

  project_.config = nullptr;
  Load(loaded);
  EXPECT_EQ(loaded->GetAncestor(), nullptr);

  // The configuration is put back so that the missing project is the sole reason for finding no
  // defaults.
  project_.config = config_;
  SetGameProject(nullptr);
  Load(loaded);
  EXPECT_EQ(loaded->GetAncestor(), nullptr);
}

TEST_F(DefaultSettingsTest, DefaultsInheritedByTheConfigurationCount) {
  GameProjectConfigData* derived = NewConfig(nullptr);
  // The derived configuration sets no defaults itself, so they have to be read through its
  // ancestor.
  SetAncestor(derived, config_);
  project_.config = derived;
  UserSettings* loaded = NewEngineSettings();
  Load(loaded);
  EXPECT_EQ(loaded->GetAncestor(), defaults_);
}

// The defaults object is itself unnamed engine user settings; loading it must
// not make it its own ancestor, nor close a longer loop.
TEST_F(DefaultSettingsTest, NeverMakesALoopOfAncestors) {
  // The project's defaults would here be the very object being loaded, so it must stay without an
  // ancestor.
  Load(defaults_);
  EXPECT_EQ(defaults_->GetAncestor(), nullptr);

  UserSettings* base = NewEngineSettings();
  // With defaults_ already inheriting from base, giving base the defaults as ancestor would close
  // the loop base, defaults_, base. The load has to leave base alone and the existing link intact.
  SetAncestor(defaults_, base);
  Load(base);
  EXPECT_EQ(base->GetAncestor(), nullptr);
  EXPECT_EQ(defaults_->GetAncestor(), base);
}

}  // namespace
}  // namespace tsr
