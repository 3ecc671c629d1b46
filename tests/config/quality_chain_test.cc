// The graphics quality chain read from a game project's container files: the
// options offered for the effect steps and the overall quality, the materials
// the steps stand for, and the display settings' own effect settings.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "config/quality/display_settings.h"
#include "config/quality/overall_setting_preset.h"
#include "config/quality/pp_materials.h"
#include "config/quality/render_pipeline_settings.h"
#include "config/support/new_container.h"
#include "formats/containers/container_input_adapter.h"
#include "formats/containers/load_container.h"
#include "reflection/containers/base_source.h"
#include "reflection/containers/container_arena.h"
#include "reflection/containers/property_set.h"
#include "support/files/temp_dir.h"
#include "support/files/test_paths.h"
#include "support/reflection/declaration_dump.h"
#include "support/worlds/settable_game_project.h"
#include "system/io/stream.h"

namespace tsr {
namespace {

// The project's configuration container: its object variables hold the
// settings of the engine's modules by name.
class TestProjectSettingsClass : public BaseClass {
 public:
  TestProjectSettingsClass() : BaseClass("TestProjectSettings", nullptr) {}

  RefPtr<BaseContainer> CreateContainer(const ResourceName& name) override {
    return NewContainer<PropertySet>(this, name);
  }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override {
    BaseClass::RegisterVariables(registry, parent);
    VariableDecl decl;
    decl.ConstructIntEnum(VariableType::kObject, "SettingProfilesConfig", 0, nullptr, "object",
                          nullptr, nullptr, nullptr, 0);
    GetVariable(RegisterVariable(decl)).object_class =
        registry->FindBaseClass("SettingProfilesConfig");
  }
};

using OptionList = std::vector<std::pair<std::string, int32_t>>;

OptionList Options(const GenericArray<const ParmEnum*>& options) {
  OptionList list;
  for (const ParmEnum* option : options) {
    const ParmEnumInteger* integer = option->AsInteger();
    list.emplace_back(option->name, integer ? integer->value : -999);
  }
  return list;
}

std::string Path(const ResourceName& name) {
  return name ? ResourceName::GetPath(name).c_str() : "(null)";
}

class QualityChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry().AddClass(&project_class_);
    project_class_.RegisterVariables(&registry(), nullptr);
    project_settings_ = Load(test::ReadFile(test::TestDataDir() + "/config/quality_project.txt"));
    ASSERT_TRUE(project_settings_);
    project_.settings = ItemCast<PropertySet>(project_settings_.Get());
    ASSERT_NE(project_.settings, nullptr);
    SetGameProject(&project_);
    config_ = const_cast<BaseSource*>(SettingProfilesConfigClass::FindProjectConfig());
    ASSERT_NE(config_, nullptr);
    effects_ = config_->GetObject(SettingProfilesConfigClass::effects_index);
    ASSERT_NE(effects_, nullptr);
  }
  void TearDown() override { SetGameProject(nullptr); }

  ClassRegistry& registry() { return walk_.registry(); }
  BaseClass* Class(const char* name) { return registry().FindByName(name); }

  RefPtr<BaseContainer> Load(const std::string& text) {
    ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
    CBufferInputStream stream(text.data(), text.size());
    RefPtr<BaseContainer> root;
    LoadContainer(&adapter, root, ResourceName(), &stream, &registry(), nullptr);
    EXPECT_TRUE(adapter.Succeeded());
    return root;
  }

  // The same read with the values given to `values` (a caller's own memory).
  RefPtr<BaseContainer> LoadWithValues(const std::string& text, ValueAllocator* values) {
    ContainerSerializeInputAdapter adapter(values, nullptr, nullptr);
    CBufferInputStream stream(text.data(), text.size());
    RefPtr<BaseContainer> root;
    LoadContainer(&adapter, root, ResourceName(), &stream, &registry(), nullptr);
    EXPECT_TRUE(adapter.Succeeded());
    return root;
  }

  RefPtr<BaseContainer> New(const char* class_name, const char* name = nullptr) {
    ResourceName resource_name;
    if (name != nullptr) ResourceNameFromText(resource_name, name);
    return Class(class_name)->CreateContainer(resource_name);
  }

  static void SetObject(BaseContainer* container, uint32_t index, BaseContainer* object) {
    *container->GetWritableValue<VariableType::kObject>(index) = ObjectRef(object);
  }

  // The options a class offers for its variable `index`; nullopt-like false.
  std::pair<bool, OptionList> Offered(const char* class_name, uint32_t index) {
    GenericArray<const ParmEnum*> options;
    const bool offered = Class(class_name)->GetDynamicOptions(index, nullptr, nullptr, options);
    if (!offered) {
      EXPECT_TRUE(options.IsEmpty());
    }
    return {offered, Options(options)};
  }

  std::string Material(const BaseContainer* materials, int32_t step) {
    const auto* materials_class = ItemCast<PPMaterialsClass>(materials->GetClass());
    EXPECT_NE(materials_class, nullptr);
    ResourceName out;
    ResourceNameFromText(out, "stale/name.tmat");
    return Path(materials_class->GetQualityMaterial(out, materials, step));
  }

  test::ModuleWalk walk_{"GameProject"};
  TestProjectSettingsClass project_class_;
  test::SettableGameProject project_;
  RefPtr<BaseContainer> project_settings_;
  BaseSource* config_ = nullptr;
  BaseContainer* effects_ = nullptr;
};

constexpr uint32_t kHbao = 0, kGodRays = 1, kSsr = 4, kPpaa = 6;

TEST_F(QualityChainTest, EffectStepsOfferTheVariablesOfTheEffectsMaterials) {
  EXPECT_EQ(Offered("PPEffectsSettings", PPEffectsSettingsClass::effect_index[kSsr]),
            std::make_pair(true, OptionList{{"Low", 0}, {"Medium", 1}, {"High", 2}, {"Ultra", 3}}));
  EXPECT_EQ(
      Offered("PPEffectsSettings", PPEffectsSettingsClass::effect_index[kPpaa]),
      std::make_pair(
          true,
          OptionList{
              {"Off", 0}, {"FXAA Low", 1}, {"FXAA High", 2}, {"SMAA Low", 3}, {"SMAA High", 4}}));
  EXPECT_EQ(Offered("PPEffectsSettings", PPEffectsSettingsClass::effect_index[kHbao]).second.size(),
            5u);
  // GodRays holds no materials object; an index past the effects none either.
  EXPECT_FALSE(Offered("PPEffectsSettings", kGodRays).first);
  EXPECT_FALSE(Offered("PPEffectsSettings", 8).first);
}

TEST_F(QualityChainTest, EffectStepsNeedAnEffectsObjectOfTheSameShapeAndAProject) {
  // Effects of a class with another count of variables.
  RefPtr<BaseContainer> other = New("PPMaterials5");
  SetObject(config_, SettingProfilesConfigClass::effects_index, other.Get());
  EXPECT_FALSE(Offered("PPEffectsSettings", kSsr).first);
  // No Effects at all.
  config_->ClearValue(SettingProfilesConfigClass::effects_index);
  EXPECT_FALSE(Offered("PPEffectsSettings", kSsr).first);
  // No project, or a project without settings.
  project_.settings = nullptr;
  EXPECT_FALSE(Offered("PPEffectsSettings", kSsr).first);
  EXPECT_FALSE(
      Offered("DisplayUserSettings", DisplayUserSettingsClass::overall_quality_index).first);
  SetGameProject(nullptr);
  EXPECT_FALSE(
      Offered("DisplayUserSettings", DisplayUserSettingsClass::overall_quality_index).first);
}

TEST_F(QualityChainTest, OverallQualityOffersCustomThenEveryPreset) {
  const uint32_t overall = DisplayUserSettingsClass::overall_quality_index;
  EXPECT_EQ(Offered("DisplayUserSettings", overall),
            std::make_pair(true, OptionList{{"Custom", -1}, {"Low", 0}, {"High", 1}}));
  EXPECT_FALSE(Offered("DisplayUserSettings", DisplayUserSettingsClass::pp_quality_index).first);

  // Far more presets than a fixed table of 32 records would hold.
  auto* presets = config_->GetWritableArray<VariableType::kObjectArray>(
      SettingProfilesConfigClass::overall_presets_index);
  presets->Clear();
  OptionList expected = {{"Custom", -1}};
  for (int32_t k = 0; k < 40; ++k) {
    const std::string name = "Preset" + std::to_string(k);
    presets->Push(ObjectRef(New("OverallSettingPreset", name.c_str()).Get()));
    expected.emplace_back(name, k);
  }
  EXPECT_EQ(Offered("DisplayUserSettings", overall), std::make_pair(true, expected));
  // A later, shorter answer rewrites the first records.
  presets->Clear();
  EXPECT_EQ(Offered("DisplayUserSettings", overall),
            std::make_pair(true, OptionList{{"Custom", -1}}));
}

TEST_F(QualityChainTest, AStepBecomesItsMaterialOrTheNullName) {
  const BaseContainer* hbao = effects_->GetObject(PPEffectsConfigClass::effect_index[kHbao]);
  ASSERT_NE(hbao, nullptr);
  // Only High (3) is set; the step comes from the user's file, so any number can arrive.
  const std::pair<int32_t, const char*> steps[] = {{3, "materials/hbao_high.tmat"},
                                                   {1, "(null)"},
                                                   {0, "(null)"},
                                                   {5, "(null)"},
                                                   {-1, "(null)"},
                                                   {99, "(null)"}};
  for (const auto& [step, material] : steps) {
    EXPECT_EQ(Material(hbao, step), material) << step;
  }
  const BaseContainer* ppaa = effects_->GetObject(PPEffectsConfigClass::effect_index[kPpaa]);
  EXPECT_EQ(Material(ppaa, 4), "materials/smaa_high.tmat");
}

TEST_F(QualityChainTest, ReflectionStepsReadTheMaterialOfTheirProfile) {
  BaseContainer* ssr = effects_->GetObject(PPEffectsConfigClass::effect_index[kSsr]);
  ASSERT_NE(ssr, nullptr);
  // Medium's profile has no material of its own; its ancestor has one.
  BaseContainer* medium = ssr->GetObject(PPMaterialSSRClass::step_index[1]);
  ASSERT_NE(medium, nullptr);
  RefPtr<BaseContainer> ancestor = New("SSRProfile");
  ResourceNameFromText(*ancestor->GetWritableValue<VariableType::kResourceName>(
                           SSRProfileClass::postprocess_material_index),
                       "{00000000000000B2}materials/ssr_medium.tmat");
  SetAncestor(medium, ancestor.Get());
  // High holds an object of another class; Ultra a profile without any material.
  RefPtr<BaseContainer> stranger = New("PPMaterials5");
  SetObject(ssr, PPMaterialSSRClass::step_index[2], stranger.Get());
  RefPtr<BaseContainer> bare = New("SSRProfile");
  SetObject(ssr, PPMaterialSSRClass::step_index[3], bare.Get());

  const std::pair<int32_t, const char*> steps[] = {{1, "materials/ssr_medium.tmat"},
                                                   {0, "(null)"},
                                                   {2, "(null)"},
                                                   {3, "(null)"},
                                                   {-1, "(null)"},
                                                   {4, "(null)"}};
  for (const auto& [step, material] : steps) {
    EXPECT_EQ(Material(ssr, step), material) << step;
  }
}

TEST_F(QualityChainTest, DisplaySettingsGetTheirOwnEffectSettingsUnlessNamedOrSet) {
  const uint32_t quality = DisplayUserSettingsClass::pp_quality_index;
  auto quality_class_of = [&](const BaseContainer* display) -> std::string {
    const BaseContainer* object = display->GetObject(quality);
    return object ? object->GetClass()->GetName() : "none";
  };
  // Made without a name, or loaded under a name: one of its own.
  RefPtr<BaseContainer> unnamed = New("DisplayUserSettings");
  EXPECT_EQ(quality_class_of(unnamed.Get()), "PPEffectsSettings");
  EXPECT_TRUE(unnamed->IsSetHere(quality));
  RefPtr<BaseContainer> loaded = Load("DisplayUserSettings mine {\n OverallQuality 1\n}\n");
  EXPECT_EQ(quality_class_of(loaded.Get()), "PPEffectsSettings");
  EXPECT_NE(loaded->GetObject(quality), unnamed->GetObject(quality));
  // Loaded without a name: made while the reader creates it, in the memory the reader gives
  // its values, so that letting it go frees it where it came from.
  RefPtr<BaseContainer> unnamed_loaded = Load("DisplayUserSettings {\n OverallQuality 1\n}\n");
  ASSERT_TRUE(unnamed_loaded);
  EXPECT_EQ(quality_class_of(unnamed_loaded.Get()), "PPEffectsSettings");
  unnamed_loaded = nullptr;
  // Also when the reader is told to take the values from a caller's memory.
  RefPtr<ContainerArena> callers = ContainerArena::Create(256);
  callers->Close();
  unnamed_loaded = LoadWithValues("DisplayUserSettings {\n OverallQuality 1\n}\n", callers.Get());
  ASSERT_TRUE(unnamed_loaded);
  EXPECT_EQ(quality_class_of(unnamed_loaded.Get()), "PPEffectsSettings");
  unnamed_loaded = nullptr;
  // Made under a name: none until it is loaded.
  RefPtr<BaseContainer> named = New("DisplayUserSettings", "display/user.conf");
  EXPECT_FALSE(named->IsSet(quality));
  // One read from the file stays.
  RefPtr<BaseContainer> own =
      Load("DisplayUserSettings mine {\n PPQuality PPEffectsSettings {\n  HBAO 3\n }\n}\n");
  ASSERT_NE(own->GetObject(quality), nullptr);
  EXPECT_EQ(own->GetObject(quality)->GetInt(PPEffectsSettingsClass::effect_index[kHbao]), 3);
  // An inherited one counts.
  SetAncestor(named.Get(), own.Get());
  DisplayUserSettingsClass::EnsurePPQuality(named.Get());
  EXPECT_FALSE(named->IsSetHere(quality));
  DisplayUserSettingsClass::EnsurePPQuality(nullptr);
}

TEST(DisplayUserSettingsTest, AnUnresolvedEffectSettingsClassMakesNothing) {
  // Declared without a registry or an engine: PPQuality has no object class.
  DisplayUserSettingsClass display("DisplayUserSettings", nullptr);
  display.RegisterVariables(nullptr, nullptr);
  ASSERT_EQ(display.GetVariable(DisplayUserSettingsClass::pp_quality_index).object_class, nullptr);
  RefPtr<BaseContainer> settings = display.CreateContainer(ResourceName());
  ASSERT_TRUE(settings);
  EXPECT_FALSE(settings->IsSet(DisplayUserSettingsClass::pp_quality_index));
}

TEST_F(QualityChainTest, ChainedShadowProfilesFallBackWithoutMerging) {
  // The project's profiles and an add-on's, earliest first.
  auto* profiles_class = ItemCast<ShadowsQualityProfilesClass>(Class("ShadowsQualityProfiles"));
  ASSERT_NE(profiles_class, nullptr);
  const uint32_t index = ShadowsQualityProfilesClass::profiles_index;
  RefPtr<BaseContainer> project = New("ShadowsQualityProfiles");
  RefPtr<BaseContainer> addon = New("ShadowsQualityProfiles");
  RefPtr<BaseContainer> low = New("ShadowsProfile", "Low");
  RefPtr<BaseContainer> high = New("ShadowsProfile", "High");
  project->GetWritableArray<VariableType::kObjectArray>(index)->Push(ObjectRef(low.Get()));
  BaseContainer* const sources[] = {project.Get(), addon.Get()};
  BaseContainer* combined = profiles_class->ChainSources(sources);
  ASSERT_EQ(combined, addon.Get());
  const auto* seen = combined->GetArray<VariableType::kObjectArray>(index);
  ASSERT_NE(seen, nullptr);
  ASSERT_EQ(seen->Count(), 1u);
  EXPECT_EQ((*seen)[0].Get(), low.Get());
  // An own list replaces the inherited one as a whole.
  addon->GetWritableArray<VariableType::kObjectArray>(index)->Push(ObjectRef(high.Get()));
  seen = combined->GetArray<VariableType::kObjectArray>(index);
  ASSERT_EQ(seen->Count(), 1u);
  EXPECT_EQ((*seen)[0].Get(), high.Get());
}

}  // namespace
}  // namespace tsr
