// The settings classes as declared, the settings object built from a settings file, and the
// lookups and layer-mask reading that every definition goes through.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "entity_runtime/world/trace_result.h"
#include "formats/containers/container_input_adapter.h"
#include "formats/containers/load_container.h"
#include "physics/materials/physics_material.h"
#include "physics/physics_hooks.h"
#include "physics/settings/physics_settings.h"
#include "physics/settings/physics_settings_builder.h"
#include "physics/settings/physics_settings_classes.h"
#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_table.h"
#include "support/files/resource_names.h"
#include "support/files/test_paths.h"
#include "support/reflection/declaration_dump.h"
#include "system/io/stream.h"
#include "visual/particles/particle_collision_preset.h"
#include "visual/particles/particle_effect.h"

namespace tsr {
namespace {

// Gives the tests a reflection registry and a text loader. A test loads a container, passes it to
// BuildPhysicsSettings, and installs the result through the process-wide PhysicsSettings::Set
// where the code under test looks it up there.
class PhysicsSettingsBuildTest : public ::testing::Test {
 protected:
  // The installed settings are locals of the test body, already destroyed when this runs, so the
  // global pointer has to be cleared before another test can read it.
  ~PhysicsSettingsBuildTest() override { PhysicsSettings::Set(nullptr); }

  // Parses settings text into its root container, resolving class names in walk_'s registry. A
  // parse failure is only an EXPECT, since ASSERT cannot be used in a function that returns a
  // value; callers therefore check the returned pointer themselves.
  RefPtr<BaseContainer> Load(const std::string& text) {
    ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
    CBufferInputStream stream(text.data(), text.size());
    RefPtr<BaseContainer> root;
    LoadContainer(&adapter, root, ResourceName(), &stream, &walk_.registry(), nullptr);
    EXPECT_TRUE(adapter.Succeeded());
    return root;
  }

  test::ModuleWalk walk_{"GameProject"};
};

// The whole declaration dump is compared as text, so a change to a declared variable of these
// classes also needs the fixture file changed.
TEST_F(PhysicsSettingsBuildTest, TheSettingsClassesDeclareTheirVariables) {
  EXPECT_EQ(test::DumpClasses(walk_, {"PhysicsSettings", "InteractionDef", "LayerPreset",
                                      "ResponseIndex", "InteractionMatrixRow",
                                      "InteractionResponseMatrixRow", "ParticleCollisionPreset"}),
            test::ReadFixture("physics/settings_classes.txt"));
}

TEST_F(PhysicsSettingsBuildTest, ASettingsFileGivesLayersPresetsResponsesAndTheMatrix) {
  RefPtr<BaseContainer> data =
      Load(test::ReadFile(test::TestDataDir() + "/physics/physics_settings.txt"));
  ASSERT_TRUE(data);
  std::unique_ptr<PhysicsSettings> settings = BuildPhysicsSettings(data.Get());
  // Set gets a raw pointer; the unique_ptr in the test keeps ownership.
  PhysicsSettings::Set(settings.get());

  EXPECT_EQ(settings->GetLayerCount(), 3u);
  EXPECT_EQ(settings->FindLayer("Character"), 1);
  EXPECT_EQ(settings->FindLayer("Nothing"), -1);
  EXPECT_EQ(settings->FindLayer(nullptr), -1);
  // An ASSERT, because the index is passed to GetLayerPresetMask next. The mask 6 is binary 110,
  // so the preset covers layers 1 and 2.
  ASSERT_GE(settings->FindLayerPreset("Actor"), 0);
  EXPECT_EQ(settings->GetLayerPresetMask(settings->FindLayerPreset("Actor")), 6u);
  // One unknown name sorts after "Actor" and the next one before it, so a search that relies on
  // name order is tried for a miss in both directions.
  EXPECT_EQ(settings->FindLayerPreset("Zzz"), -1);
  EXPECT_EQ(settings->FindLayerPreset("Aaa"), -1);
  EXPECT_EQ(settings->FindResponseIndex("Heavy"), 3u);
  EXPECT_EQ(settings->FindResponseIndex("Light"), 0u);  // unknown: 0, not -1
  // Each row is a bit mask over layers: 3 is layers 0 and 1, 5 is layers 0 and 2. Row 1 names
  // layer 2 while row 2 stays empty, so the build does not mirror an entry into the opposite row.
  EXPECT_EQ(settings->GetLayerMatrix()[0], 3u);
  EXPECT_EQ(settings->GetLayerMatrix()[1], 5u);
  EXPECT_EQ(settings->GetLayerMatrix()[2], 0u);
  // Margin and gravity differ from the class defaults of 0.025 and -9.81, which shows that they
  // came from the file.
  EXPECT_FLOAT_EQ(settings->GetMargin(), 0.05f);
  EXPECT_FLOAT_EQ(settings->GetGravity().y, -20.0f);
}

TEST_F(PhysicsSettingsBuildTest, ParticleEffectsResolveTheirCollisionPresets) {
  RefPtr<BaseContainer> data =
      Load(test::ReadFile(test::TestDataDir() + "/physics/physics_settings.txt"));
  ASSERT_TRUE(data);
  std::unique_ptr<PhysicsSettings> settings = BuildPhysicsSettings(data.Get());
  PhysicsSettings::Set(settings.get());
  InstallPhysicsHooks();
  const struct {
    const char* name;
    bool found;
    uint32_t mask;
    uint32_t query_flags;
  } cases[] = {
      {"", true, 1, 0},  // no name: the default preset
      {"Default", true, 1, 0}, {"Debris", true, 3, BaseTrace::OCEAN},
      {"Sparks", true, 4, 0},  {"Nothing", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ParticleCollisionPreset preset;
    // The direct call checks only whether the name is found; the mask and flags are checked
    // through the effect below. An unknown name must leave the effect with both at 0.
    EXPECT_EQ(ResolveParticleCollisionPreset(c.name, preset), c.found);
    RefPtr<ParticleEffect> effect(new ParticleEffect());
    effect->CollisionPreset = test::MakeName(0, c.name);
    effect->ResolveCollisionPreset();
    EXPECT_EQ(effect->collisionLayerMask, c.mask);
    EXPECT_EQ(effect->collisionQueryFlags, c.query_flags);
  }
  // Without settings nothing resolves.
  PhysicsSettings::Set(nullptr);
  // "Debris" resolved in the loop above, so a failure here can only come from the settings being
  // gone.
  ParticleCollisionPreset preset;
  EXPECT_FALSE(ResolveParticleCollisionPreset("Debris", preset));
}

TEST_F(PhysicsSettingsBuildTest, AnEmptySettingsContainerKeepsTheClassDefaults) {
  RefPtr<BaseContainer> data = Load("PhysicsSettings {\n}\n");
  ASSERT_TRUE(data);
  std::unique_ptr<PhysicsSettings> settings = BuildPhysicsSettings(data.Get());
  EXPECT_EQ(settings->GetLayerCount(), 0u);
  EXPECT_FLOAT_EQ(settings->GetMargin(), 0.025f);
  EXPECT_FLOAT_EQ(settings->GetGravity().y, -9.81f);
  // A null container still yields a settings object, one without layers, so the result can be
  // dereferenced.
  EXPECT_EQ(BuildPhysicsSettings(nullptr)->GetLayerCount(), 0u);
}

// A definition class with a preset and a layers value of the kind given.
class LayerDefinitionClass : public BaseClass {
 public:
  // The variable type is stored before the body runs because RegisterVariables reads it. The
  // virtual call made from this constructor reaches this class's own override.
  explicit LayerDefinitionClass(VariableType layers_type)
      : BaseClass("LayerDefinition", nullptr), layers_type_(layers_type) {
    RegisterVariables(nullptr, nullptr);
  }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override {
    // The index pointers receive the slot of each variable, which the test later uses to set
    // values and to tell ReadLayerMask where to look. The count passed below must match the number
    // of rows.
    const VariableRow rows[] = {
        {.type = VariableType::kString, .name = "LayerPreset", .index = &preset_index},
        {.type = layers_type_, .name = "Layers", .index = &layers_index},
    };
    DeclareVariableRows(*this, registry, rows, 2, &FindObjectClass);
  }
  // These initializers run before the constructor body, so they do not overwrite the slots that
  // registration stores.
  uint32_t preset_index = 0;
  uint32_t layers_index = 0;

 private:
  VariableType layers_type_;
};

struct LayerMaskCase {
  VariableType layers_type;
  const char* preset;  // null: not set
  const char* layers;  // null: not set
  uint32_t expected;
};

TEST_F(PhysicsSettingsBuildTest, ReadLayerMaskTakesThePresetThenTheLayersThenTheDefault) {
  PhysicsSettings settings(3);
  settings.AddLayerPreset("Actor", 6);
  PhysicsSettings::Set(&settings);
  // Bit 6 appears in none of the masks the cases can read (6, 9 and 4), so a fallback cannot be
  // mistaken for a value that was read.
  constexpr uint32_t kDefault = 0x40;
  // With flags the text is the mask itself: "9" gives 9, bits 0 and 3, although only three layers
  // exist, so it is not cut to the known layers. With a string the text is a layer name: "Layer2"
  // gives 1 << 2 = 4. An integer variable is not read as a mask at all.
  const LayerMaskCase cases[] = {
      {VariableType::kFlags, "Actor", "1", 6},
      {VariableType::kFlags, "Unknown", "1", kDefault},  // the layers value is not consulted
      {VariableType::kFlags, nullptr, "9", 9},
      {VariableType::kFlags, nullptr, nullptr, kDefault},
      {VariableType::kString, nullptr, "Layer2", 4},
      {VariableType::kString, nullptr, "NoSuchLayer", kDefault},
      {VariableType::kInteger, nullptr, "1", kDefault},
  };
  for (const LayerMaskCase& c : cases) {
    // The type of the layers variable is fixed at construction, so each case needs its own class.
    LayerDefinitionClass definition(c.layers_type);
    RefPtr<BaseContainer> container = definition.CreateContainer(ResourceName());
    // A null entry leaves the variable unset, which is how the cases reach the next source in the
    // order.
    if (c.preset != nullptr) container->SetValueText(definition.preset_index, c.preset);
    if (c.layers != nullptr) container->SetValueText(definition.layers_index, c.layers);
    EXPECT_EQ(ReadLayerMask(*container, kDefault, definition.preset_index, definition.layers_index),
              c.expected)
        << (c.preset ? c.preset : "-") << " / " << (c.layers ? c.layers : "-");
  }
}

TEST_F(PhysicsSettingsBuildTest, TheNameTablesAndLayersAreCapped) {
  PhysicsSettings settings;
  for (size_t i = 0; i < PhysicsSettings::kMaxLayerPresets; ++i) {
    ASSERT_TRUE(settings.AddLayerPreset(("p" + std::to_string(i)).c_str(), 1));
  }
  EXPECT_FALSE(settings.AddLayerPreset("one more", 1));
  EXPECT_TRUE(settings.AddLayerPreset("p7", 2));  // an existing name is still replaced
  EXPECT_EQ(settings.GetLayerPresetMask(settings.FindLayerPreset("p7")), 2u);
  // Unlike presets, layers are not merged by name: the same name takes a new slot each time until
  // the table is full.
  for (uint32_t i = 0; i < PhysicsSettings::kMaxLayers; ++i) ASSERT_TRUE(settings.AddLayer("L"));
  EXPECT_FALSE(settings.AddLayer("L33"));
  EXPECT_EQ(settings.GetLayerCount(), PhysicsSettings::kMaxLayers);
}

TEST_F(PhysicsSettingsBuildTest, UnregisteringAShapeReleasesItsRecordOnce) {
  PhysicsSettings settings;
  // Any counted object serves as a record.
  RefPtr<PhysicsMaterial> record(
      new PhysicsMaterial(PhysicsMaterialClass::Standalone(), ResourceName()));
  // The address is only a lookup key and no shape lives there, so registering and unregistering
  // must not read through it.
  const auto* shape = reinterpret_cast<const btCollisionShape*>(&settings);
  settings.RegisterShape(shape, record);
  // One reference is the test's own, the other is held by the registration.
  EXPECT_EQ(record->RefCount(), 2);
  settings.UnregisterShape(reinterpret_cast<const btCollisionShape*>(&record));  // never registered
  EXPECT_EQ(settings.GetRegisteredShapeCount(), 1u);
  settings.UnregisterShape(shape);
  // Back to the test's own reference: the unknown address released nothing, and the real one
  // released exactly one.
  EXPECT_EQ(record->RefCount(), 1);
  EXPECT_EQ(settings.GetRegisteredShapeCount(), 0u);
}

}  // namespace
}  // namespace tsr
