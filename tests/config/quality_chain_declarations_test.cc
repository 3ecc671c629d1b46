// The declaration tables and identities of the render pipeline, post-process,
// display and preset classes, as the game project module's walk makes them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/quality/display_settings.h"
#include "config/quality/overall_setting_preset.h"
#include "config/quality/pp_materials.h"
#include "config/quality/render_pipeline_settings.h"
#include "config/support/module_settings.h"
#include "config/user/video_user_settings.h"
#include "support/reflection/declaration_dump.h"
#include "support/reflection/registrators.h"
#include "system/log/log.h"
#include "system/log/log_history.h"
#include "system/memory/memory.h"

namespace tsr {
namespace {

// Each fixture holds the dump of several classes, joined in the order listed here, so the order of
// the names matters as much as the declarations.
TEST(QualityChainDeclarationsTest, EveryFieldOfEveryDeclarationMatchesItsTable) {
  struct Case {
    const char* fixture;
    std::vector<const char*> classes;
  };
  const Case cases[] = {
      {"config/render_pipeline_settings.txt",
       {"PipelineUserSettings", "ShadowCascadeProfile", "ShadowsProfile", "ShadowsQualityProfiles",
        "WetnessRenderSettings"}},
      {"config/pp_effects_display_settings.txt",
       {"PPEffectsConfig", "PPEffectsSettings", "SettingProfilesConfig", "DisplayUserSettings"}},
      {"config/pp_materials.txt",
       {"PPMaterials", "PPMaterials1", "PPMaterials2", "PPMaterials3", "PPMaterials4",
        "PPMaterials5", "PPMaterials6", "PPMaterialsAA", "PPMaterialSSR", "SSRProfile",
        "SSRWaterProfile"}},
  };
  // One walk serves all the fixtures, since dumping only reads the descriptors.
  test::ModuleWalk walk("GameProject");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string expected = test::ReadFixture(c.fixture);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(test::DumpClasses(walk, c.classes), expected);
  }
}

// Default texts are compared as characters, so "250.000000" and "250.0" are different results
// although the number is the same.
TEST(QualityChainDeclarationsTest, PrintedAndLiteralDefaultsAndOptionNames) {
  test::ModuleWalk walk("GameProject");
  const BaseClass* shadows = walk.registry().FindByName("ShadowsProfile");
  const BaseClass* pipeline = walk.registry().FindByName("PipelineUserSettings");
  const BaseClass* cascade = walk.registry().FindByName("ShadowCascadeProfile");
  // The descriptors are dereferenced below, so a missing one has to end the test.
  ASSERT_TRUE(shadows && pipeline && cascade);
  EXPECT_EQ(shadows->GetVariableCount(), 17u);
  EXPECT_EQ(ShadowsProfileClass::variable_index.cascades, 1u);
  // The last of the 17 variables, counted from 0.
  EXPECT_EQ(ShadowsProfileClass::variable_index.bias_application_type, 16u);
  EXPECT_STREQ(
      shadows->GetVariable(ShadowsProfileClass::variable_index.max_shadow_distance).default_text,
      "250.000000");
  EXPECT_STREQ(
      pipeline->GetVariable(PipelineUserSettingsClass::variable_index.linear_depth).default_text,
      "250.0");
  // The default names an option: the declaration keeps that option's number.
  const VariableDecl& format =
      cascade->GetVariable(ShadowCascadeProfileClass::variable_index.texture_format);
  EXPECT_STREQ(format.default_text, "0");
  EXPECT_EQ(test::DefaultValueText(format), "[0]");
  EXPECT_STREQ(format.FindEnumNameByInt(0), "D16");
}

// Checks who each descriptor says it is: its name, its hash, the classes it answers to and its
// place in the hierarchy. The expected hashes are computed from the names, so a renamed class
// shows up here.
TEST(QualityChainIdentityTest, ChainsDepthsOrdersAndAbstractness) {
  test::ModuleWalk walk("GameProject");
  struct Case {
    const char* name;
    uint32_t base_hash;  // the module base, or 0
    uint32_t depth;
    uint32_t order;
    bool is_abstract;
  };
  const uint32_t kModule = ModuleSettingsClass::kClassHash;
  const uint32_t kUser = ModuleUserSettingsClass::kClassHash;
  const uint32_t kMaterials = PPMaterialsClass::kClassHash;
  // Depth counts the hashes in the chain. Three are BaseItem, BaseClass and the class itself; a
  // fourth comes from a base in between, such as the module base or PPMaterials. In these rows the
  // order is the depth less one, except for the preset, which has 999.
  const Case cases[] = {
      {"PipelineUserSettings", kUser, 4, 3, false},
      {"ShadowCascadeProfile", 0, 3, 2, false},
      {"ShadowsProfile", 0, 3, 2, false},
      {"ShadowsQualityProfiles", kModule, 4, 3, false},
      {"WetnessRenderSettings", kModule, 4, 3, false},
      {"PPEffectsConfig", 0, 3, 2, false},
      {"PPEffectsSettings", 0, 3, 2, false},
      {"SettingProfilesConfig", kModule, 4, 3, false},
      {"DisplayUserSettings", kUser, 4, 3, false},
      {"OverallSettingPreset", 0, 3, 999, false},
      {"PPMaterials", 0, 3, 2, true},
      {"PPMaterials1", kMaterials, 4, 3, false},
      {"PPMaterials2", kMaterials, 4, 3, false},
      {"PPMaterials3", kMaterials, 4, 3, false},
      {"PPMaterials4", kMaterials, 4, 3, false},
      {"PPMaterials5", kMaterials, 4, 3, false},
      {"PPMaterials6", kMaterials, 4, 3, false},
      {"PPMaterialsAA", kMaterials, 4, 3, false},
      {"PPMaterialSSR", kMaterials, 4, 3, false},
      {"SSRProfile", 0, 3, 2, false},
      {"SSRWaterProfile", 0, 3, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BaseClass* descriptor = walk.registry().FindByName(c.name);
    ASSERT_NE(descriptor, nullptr);
    // The hash is taken from the class name, which is the registered name with "Class" added:
    // "SSRProfile" gives "SSRProfileClass".
    const std::string class_name = std::string(c.name) + "Class";
    EXPECT_STREQ(descriptor->GetClassName(), class_name.c_str());
    EXPECT_EQ(descriptor->GetTypeKey(), ClassHash(class_name));
    EXPECT_TRUE(descriptor->IsA(ClassHash(class_name)));
    EXPECT_TRUE(descriptor->IsA(BaseClass::kClassHash));
    EXPECT_FALSE(descriptor->IsA(BaseItem::kClassHash));
    for (uint32_t base : {kModule, kUser, kMaterials}) {
      // PPMaterials is one of the bases looped over here. It answers to its own hash although its
      // row gives no base, so that pair is left out.
      if (base == descriptor->GetTypeKey()) continue;
      // Tests both directions: the descriptor must answer to its own base and must deny the other
      // two.
      EXPECT_EQ(descriptor->IsA(base), base == c.base_hash) << base;
    }
    EXPECT_EQ(descriptor->GetDepth(), c.depth);
    // GetClassHashes receives only a pointer, so the caller has to provide room for as many hashes
    // as the depth.
    std::vector<uint64_t> chain(c.depth);
    descriptor->GetClassHashes(chain.data());
    // The chain runs from the root down: the common base first, then any base in between.
    EXPECT_EQ(chain.front(), BaseItem::kClassHash);
    EXPECT_EQ(chain[1], BaseClass::kClassHash);
    if (c.base_hash != 0) {
      // With a base in between, position 2 holds it. With depth 3 that position belongs to the
      // class itself, hence the condition.
      EXPECT_EQ(chain[2], c.base_hash);
    }
    EXPECT_EQ(walk.OrderOf(c.name), c.order);
    EXPECT_EQ(descriptor->IsAbstract(), c.is_abstract);
    EXPECT_EQ(descriptor->GetParent(), nullptr);
    EXPECT_EQ(descriptor->GetEditorInfo()->flags[2], 0);
  }
}

// Compares the heap's block count around a create and delete, which shows where the memory came
// from and that it went back.
TEST(QualityChainIdentityTest, DescriptorMemoryComesFromItsAllocatorAndGoesBack) {
  // True: GlobalAllocator; false: engine heap.
  const std::pair<const char*, bool> cases[] = {
      {"PipelineUserSettings", false}, {"ShadowCascadeProfile", true},
      {"ShadowsProfile", true},        {"ShadowsQualityProfiles", true},
      {"WetnessRenderSettings", true}, {"PPEffectsConfig", false},
      {"PPEffectsSettings", false},    {"SettingProfilesConfig", true},
      {"DisplayUserSettings", false},  {"OverallSettingPreset", false},
      {"PPMaterials", true},           {"PPMaterials5", true},
      {"PPMaterialSSR", true},         {"SSRProfile", true},
      {"SSRWaterProfile", true},
  };
  for (const auto& [name, global] : cases) {
    SCOPED_TRACE(name);
    const BaseClassRegistrator* registrator = test::RegistratorNamed(name);
    ASSERT_NE(registrator, nullptr);
    // Warm the allocator's page of that size, so that no superblock is taken below.
    delete registrator->CreateClass();
    // Taken after the warming step above, so that the only change left to see is the descriptor
    // itself.
    const int64_t heap_blocks = GetHeapBlockCount();
    BaseClass* descriptor = registrator->CreateClass();
    ASSERT_NE(descriptor, nullptr);
    // A descriptor from the engine heap adds one block. One from GlobalAllocator fits into a page
    // that is already there and adds none.
    EXPECT_EQ(GetHeapBlockCount(), heap_blocks + (global ? 0 : 1));
    delete descriptor;
    // Back at the starting count, whichever allocator was used.
    EXPECT_EQ(GetHeapBlockCount(), heap_blocks);
  }
}

// A settings class of another part of the engine, as the preset finds it:
// by its class hash, declaring the variables a preset copies.
class SourceSettingsClass : public BaseClass {
 public:
  // Each row is a variable name and its description. The hash follows the same rule as for real
  // descriptors: the name with "Class" added.
  SourceSettingsClass(const char* name, std::vector<std::pair<const char*, const char*>> rows)
      : BaseClass(name, nullptr),
        hash_(ClassHash(std::string(name) + "Class")),
        rows_(std::move(rows)) {}

  // The preset looks for a source by class hash, so the descriptor has to answer to the hash built
  // from its name as well as to those of BaseClass.
  bool IsA(uint64_t class_hash) const override {
    return class_hash == hash_ || BaseClass::IsA(class_hash);
  }
  uint32_t GetTypeKey() const override { return hash_; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override {
    // The parent's table goes first. With a null parent, a row's position is also its variable
    // index, which the checks on source_index rely on.
    BaseClass::RegisterVariables(registry, parent);
    for (const auto& [variable, description] : rows_) {
      VariableDecl decl;
      decl.ConstructIntEnum(VariableType::kInteger, variable, 0, "1", "spinbox", "0 3 1",
                            description, nullptr, 0);
      RegisterVariable(decl);
    }
  }

 private:
  uint32_t hash_;
  std::vector<std::pair<const char*, const char*>> rows_;
};

TEST(OverallSettingPresetTest, CopiesFifteenVariablesAndRemembersTheirSources) {
  test::ModuleWalk walk("GameProject");
  // The sources of other parts of the engine stand first, so they are the ones found.
  SourceSettingsClass terrain("TerrainGenMaterialSettings", {{"Detail", "Terrain detail"}});
  // The descriptions are null, empty and filled in, so the copying is seen with each kind. Lod
  // stands ahead of Distance so that an index of 1 is expected below and cannot be mistaken for a
  // default of 0.
  SourceSettingsClass grass("GrassMaterialSettings",
                            {{"Lod", nullptr}, {"Distance", ""}, {"Quality", "Grass quality"}});
  SourceSettingsClass materials("MaterialSystemUserSettings", {{"TextureFilter", nullptr}});
  SourceSettingsClass graphics("GraphicsQualitySettings", {{"ObjectDrawDistanceScale", nullptr}});
  ClassRegistry registry;
  for (SourceSettingsClass* source : {&terrain, &grass, &materials, &graphics}) {
    source->RegisterVariables(nullptr, nullptr);
    registry.AddClass(source);
  }
  for (const char* name : {"ResourceManagerUserSettings", "VideoUserSettings",
                           "PipelineUserSettings", "DisplayUserSettings"}) {
    // These descriptors belong to the walk, which is declared first and so outlives the registry.
    registry.AddClass(walk.registry().FindByName(name));
  }
  OverallSettingPresetClass preset("OverallSettingPreset", nullptr);
  preset.RegisterVariables(&registry, nullptr);

  EXPECT_EQ(test::DumpDescriptor(preset, 999),
            test::ReadFixture("config/overall_setting_preset.txt"));
  const GenericArray<OverallSettingPresetClass::Link>& links = preset.GetLinks();
  ASSERT_EQ(links.Count(), 15u);
  // Each copied variable has a link with its own index, the source class and the index there.
  // Following the link must lead to a variable of the same name.
  for (uint32_t i = 0; i < links.Count(); ++i) {
    SCOPED_TRACE(preset.GetVariable(i).name);
    EXPECT_EQ(links[i].index, static_cast<int32_t>(i));
    ASSERT_NE(links[i].source_class, nullptr);
    EXPECT_STREQ(links[i].source_class->GetVariable(links[i].source_index).name,
                 preset.GetVariable(i).name);
  }
  EXPECT_EQ(links[2].source_class, &terrain);
  EXPECT_EQ(links[3].source_index, 1);  // Distance, the second of the grass class
  // Fsaa is the first of the five video variables and the ninth copy overall. Its source must be
  // the walk's own descriptor.
  EXPECT_EQ(links[8].source_class, walk.registry().FindByName("VideoUserSettings"));
  EXPECT_EQ(links[8].source_index,
            static_cast<int32_t>(VideoUserSettingsClass::variable_index.fsaa));
}

// Registers with a single source present. The others are reported and passed over, and the copies
// that remain move up, so Fsaa stands at 0 here and not at 8.
TEST(OverallSettingPresetTest, AMissingSourceClassIsSkippedWithAnErrorNamingIt) {
  ClassRegistry registry;
  VideoUserSettingsClass video("VideoUserSettings", nullptr);
  video.RegisterVariables(nullptr, nullptr);
  registry.AddClass(&video);
  OverallSettingPresetClass preset("OverallSettingPreset", nullptr);
  // The log history is shared, so the count before the registration marks where this test's own
  // entries begin.
  const uint32_t first = GetLogHistory().GetEntryCount();
  preset.RegisterVariables(&registry, nullptr);
  // Only the five video variables are copied.
  ASSERT_EQ(preset.GetVariableCount(), 5u);
  EXPECT_STREQ(preset.GetVariable(0).name, "Fsaa");
  EXPECT_STREQ(preset.GetVariable(4).name, "RenderFormat");
  std::string errors;
  LogHistoryEntry entry;
  // GetEntry returns false past the last entry, which ends the loop.
  for (uint32_t i = first; GetLogHistory().GetEntry(i, &entry); ++i) {
    if (entry.level == ERROR) errors += std::string(entry.text.c_str()) + "\n";
  }
  // Each text pairs the class that was not found with the variable wanted from it, so a reader of
  // the log can tell which copy is absent.
  for (const char* missing :
       {"\"ResourceManagerUserSettings\" of \"GeometricDetail\"",
        "\"GrassMaterialSettings\" of \"Quality\"", "\"PipelineUserSettings\" of \"ShadowQuality\"",
        "\"DisplayUserSettings\" of \"PPQuality\""}) {
    EXPECT_NE(errors.find(missing), std::string::npos) << missing << "\n" << errors;
  }

  // Without a registry nothing can be found.
  OverallSettingPresetClass alone("OverallSettingPreset", nullptr);
  alone.RegisterVariables(nullptr, nullptr);
  EXPECT_EQ(alone.GetVariableCount(), 0u);
}

// Runs the preset within the real walk, where the number of copies depends on which sources the
// module has registered.
TEST(OverallSettingPresetTest, TheModuleWalkCopiesWhatItsSourcesDeclare) {
  test::ModuleWalk walk("GameProject");
  const BaseClass* preset = walk.registry().FindByName("OverallSettingPreset");
  ASSERT_NE(preset, nullptr);
  // Some sources belong to classes that may be absent from this build: each found one gives
  // its copies, and together they make fifteen.
  uint32_t expected = 0;
  const std::pair<const char*, uint32_t> sources[] = {
      {"ResourceManagerUserSettings", 2}, {"TerrainGenMaterialSettings", 1},
      {"GrassMaterialSettings", 3},       {"MaterialSystemUserSettings", 1},
      {"GraphicsQualitySettings", 1},     {"VideoUserSettings", 5},
      {"PipelineUserSettings", 1},        {"DisplayUserSettings", 1}};
  for (const auto& [name, count] : sources) {
    // A source counts with all of its variables or not at all. The lookup uses the class hash, as
    // the preset itself does.
    if (walk.registry().FindByClassHash(ClassHash(std::string(name) + "Class"))) expected += count;
  }
  // The resource manager, video, pipeline and display classes are expected in any build: 2 + 5 + 1
  // + 1 = 9.
  EXPECT_GE(expected, 9u);
  EXPECT_EQ(preset->GetVariableCount(), expected);
  const uint32_t fsaa = preset->FindVariable("Fsaa");
  // A failed search returns kNotFound, which must not be used as an index on the next line.
  ASSERT_NE(fsaa, BaseClass::kNotFound);
  // The description of this copy names its origin, as the source class and the variable joined by
  // a dot.
  EXPECT_STREQ(preset->GetVariable(fsaa).description, "VideoUserSettings.Fsaa");
}

}  // namespace
}  // namespace tsr
