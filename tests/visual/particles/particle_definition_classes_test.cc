// The effect and emitter descriptors: their declarations against a fixture, the upgrade of
// effects saved before version 1, and the three legacy variables that never reach a file.
#include "visual/particles/particle_definition_classes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

#include "particle_effect_files.h"
#include "support/process/capture_log.h"
#include "support/reflection/declaration_dump.h"

namespace tsr {
namespace {

using C = ParticleEmitterClass;

// Adding or dropping a variable in either descriptor changes both the counts here and the dumped
// text, so the test and its fixture have to be updated together.
TEST(ParticleDefinitionClassesTest, DeclarationsMatchTheirTables) {
  test::ModuleWalk walk(kParticleModuleName);
  ASSERT_EQ(walk.descriptors().size(), 2u);
  const BaseClass* effect = walk.registry().FindByName("EffectDef");
  const BaseClass* emitter = walk.registry().FindByName("EmitterDef");
  ASSERT_NE(effect, nullptr);
  ASSERT_NE(emitter, nullptr);
  EXPECT_EQ(effect->GetVariableCount(), 10u);
  EXPECT_EQ(emitter->GetVariableCount(), 89u);
  EXPECT_EQ(emitter->GetCategories().Count(), 7u);
  EXPECT_EQ(test::DumpClassesWithOptionTexts(walk, {"EffectDef", "EmitterDef"}),
            test::ReadFixture("particles/definition_classes.txt"));
}

// An effect file of the given version whose one emitter carries `values`.
std::string EffectWith(int version, const std::string& values) {
  // `values` must be whole lines ending in a newline, because the closing brace of the emitter
  // follows it directly.
  return "EffectDef {\n Version " + std::to_string(version) + "\n Emitters {\n  EmitterDef e {\n" +
         values + "  }\n }\n}\n";
}

BaseContainer* FirstEmitter(const BaseContainer& effect) {
  // GetArray also finds an array inherited from an ancestor, which the test with a derived effect
  // relies on. The result is null when the array is missing or empty.
  const auto* emitters =
      effect.GetArray<VariableType::kObjectArray>(ParticleEffectClass::emitters_index);
  return emitters != nullptr && emitters->Count() > 0
             ? ItemCast<BaseContainer>((*emitters)[0].Get())
             : nullptr;
}

TEST(ParticleDefinitionClassesTest, ReadingAnOldEffectMovesTheLegacyRestitution) {
  struct Case {
    const char* label;
    std::string file;
    bool obsolete;
    float normal;
    bool collisions;
    float tangential;
  };
  // In a version 0 file a nonzero Restitution becomes the normal value and turns collisions on;
  // Restitution2 becomes the tangential value, or 1.0 where it is absent, as in "normal alone". A
  // zero Restitution leaves the normal value at its default 0.8 and collisions off, while a
  // Restitution2 of 0.3 still moves. With neither present the emitter keeps 0.8 for both.
  const Case kCases[] = {
      {"current version untouched", EffectWith(1, "   Restitution 0.5\n"), false, 0.8f, false,
       0.8f},
      {"normal alone", EffectWith(0, "   Restitution 0.5\n"), true, 0.5f, true, 1.0f},
      {"normal with tangential", EffectWith(0, "   Restitution 0.25\n   Restitution2 0.4\n"), true,
       0.25f, true, 0.4f},
      {"zero normal with tangential", EffectWith(0, "   Restitution 0\n   Restitution2 0.3\n"),
       true, 0.8f, false, 0.3f},
      {"tangential alone", EffectWith(0, "   Restitution2 0.3\n"), true, 0.8f, false, 0.3f},
      {"neither", EffectWith(0, "   Velocity 3\n"), false, 0.8f, false, 0.8f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    RefPtr<BaseContainer> effect;
    const std::string log = test::CaptureLog([&] { effect = test::ReadEffectContainer(c.file); });
    ASSERT_TRUE(effect);
    BaseContainer* emitter = FirstEmitter(*effect);
    ASSERT_NE(emitter, nullptr);
    // The version rises to 1 even when no legacy value was found; the obsolete flag and the
    // warning depend on finding one.
    EXPECT_EQ(effect->GetInt(ParticleEffectClass::version_index), 1);
    EXPECT_EQ(effect->GetBool(ParticleEffectClass::obsolete_index), c.obsolete);
    EXPECT_FLOAT_EQ(emitter->GetFloat(C::index.NormalRestitution), c.normal);
    EXPECT_EQ(emitter->GetBool(C::index.EnableCollisions), c.collisions);
    EXPECT_FLOAT_EQ(emitter->GetFloat(C::index.TagentialRestitution), c.tangential);
    const bool upgraded = c.obsolete;
    // The spaces around the name keep the search from matching "Restitution2". An upgraded emitter
    // must no longer hold the old value, while one read as current keeps it.
    EXPECT_EQ(emitter->IsSet(C::index.Restitution),
              !upgraded && c.file.find(" Restitution ") != std::string::npos);
    size_t warnings = 0;
    for (size_t at = log.find("The effect is outdated."); at != std::string::npos;
         at = log.find("The effect is outdated.", at + 1)) {
      ++warnings;
    }
    EXPECT_EQ(warnings, upgraded ? 1u : 0u) << log;
  }
}

TEST(ParticleDefinitionClassesTest, AnOldEffectWithoutEmittersOnlyGetsTheVersion) {
  RefPtr<BaseContainer> effect;
  // With no Version line the effect reads as older than version 1, so the upgrade meets a missing
  // emitter array. It must not create one, which IsSetHere would show.
  const std::string log =
      test::CaptureLog([&] { effect = test::ReadEffectContainer("EffectDef {\n MinFPS 5\n}\n"); });
  ASSERT_TRUE(effect);
  EXPECT_EQ(effect->GetInt(ParticleEffectClass::version_index), 1);
  EXPECT_FALSE(effect->GetBool(ParticleEffectClass::obsolete_index));
  EXPECT_FALSE(effect->IsSetHere(ParticleEffectClass::emitters_index));
  EXPECT_EQ(log.find("outdated"), std::string::npos);
}

TEST(ParticleDefinitionClassesTest, TheUpgradeLeavesInheritedEmittersInherited) {
  // Read as version 1 and set back to 0 afterwards, since reading a version 0 file would already
  // raise the number to 1.
  RefPtr<BaseContainer> base = test::ReadEffectContainer(EffectWith(1, "   Velocity 3\n"));
  ASSERT_TRUE(base);
  *base->GetWritableValue<VariableType::kInteger>(ParticleEffectClass::version_index) = 0;
  BaseClass* effect_class = GetParticleDefinitionClasses().FindByName("EffectDef");
  ASSERT_NE(effect_class, nullptr);
  RefPtr<BaseContainer> derived = effect_class->CreateContainer(ResourceName());
  ASSERT_TRUE(derived);
  // The ancestor is in place before OnObjectLoaded runs, so the derived effect, which sets nothing
  // itself, presents the upgrade with an inherited version 0 and an inherited emitter array.
  SetAncestor(derived.Get(), base.Get());
  ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
  effect_class->OnObjectLoaded(adapter, derived.Get(), nullptr);

  EXPECT_EQ(derived->GetInt(ParticleEffectClass::version_index), 1);
  // IsSetHere looks at this container alone, while FirstEmitter also sees the ancestor. Emitters
  // copied down by the upgrade would fail here although the Velocity read below would still give
  // 3.
  EXPECT_FALSE(derived->IsSetHere(ParticleEffectClass::emitters_index));
  BaseContainer* emitter = FirstEmitter(*derived);
  ASSERT_NE(emitter, nullptr);
  EXPECT_FLOAT_EQ(emitter->GetFloat(C::index.Velocity), 3.0f);
}

TEST(ParticleDefinitionClassesTest, WrittenEffectsCarryNoLegacyVariables) {
  // Read as a current effect, so that the legacy values stay set in memory.
  RefPtr<BaseContainer> effect =
      test::ReadEffectContainer(EffectWith(1, "   Restitution 0.5\n   Restitution2 0.3\n"));
  ASSERT_TRUE(effect);
  BaseContainer* emitter = FirstEmitter(*effect);
  ASSERT_NE(emitter, nullptr);
  // Without a legacy value in memory, its absence from the written text would prove nothing.
  ASSERT_TRUE(emitter->IsSetHere(C::index.Restitution));
  *effect->GetWritableValue<VariableType::kBoolean>(ParticleEffectClass::obsolete_index) = true;
  *emitter->GetWritableValue<VariableType::kScalar>(C::index.NormalRestitution) = 0.6f;

  const std::string text = test::WriteEffectContainer(*effect, /*binary=*/false);
  // The word boundaries let NormalRestitution pass, as there is none between "Normal" and
  // "Restitution".
  EXPECT_FALSE(std::regex_search(text, std::regex(R"(\b(Obsolete|Restitution|Restitution2)\b)")))
      << text;
  EXPECT_NE(text.find("NormalRestitution 0.6"), std::string::npos) << text;

  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    RefPtr<BaseContainer> reread =
        test::ReadEffectContainer(test::WriteEffectContainer(*effect, binary));
    ASSERT_TRUE(reread);
    BaseContainer* reread_emitter = FirstEmitter(*reread);
    ASSERT_NE(reread_emitter, nullptr);
    // Obsolete was set to true in memory, so finding it unset after reading shows that neither
    // form wrote it.
    EXPECT_FALSE(reread->IsSetHere(ParticleEffectClass::obsolete_index));
    EXPECT_FALSE(reread_emitter->IsSetHere(C::index.Restitution));
    EXPECT_FALSE(reread_emitter->IsSetHere(C::index.Restitution2));
    EXPECT_FLOAT_EQ(reread_emitter->GetFloat(C::index.NormalRestitution), 0.6f);
    EXPECT_EQ(reread->GetInt(ParticleEffectClass::version_index), 1);
  }
}

}  // namespace
}  // namespace tsr
