/*
 * Compares the audio module's class declarations with a fixture, then checks the keys, names and
 * ancestry of descriptors built directly.
 */
#include "audio/config/audio_descriptors.h"

#include <gtest/gtest.h>

#include <string>

#include "support/reflection/declaration_dump.h"

namespace tsr {
namespace {

TEST(AudioDescriptorsTest, EveryDeclarationMatchesItsTable) {
  test::ModuleWalk walk(kAudioModule);
  const std::string expected = test::ReadFixture("audio/audio_declarations.txt");
  // An empty fixture would equal an empty dump, so the test stops here instead of passing on
  // nothing.
  ASSERT_FALSE(expected.empty());
  const std::string actual = test::DumpClasses(
      walk, {"AudioSettings", "AudioGlobalConfig", "CurveDefinition", "CurvePoint",
             "IOPCurveModulatorPoint", "IOPSquareModulatorPoint", "IOPItemOpConvertorRange"});
  EXPECT_EQ(actual, expected);
}

TEST(AudioDescriptorsTest, SignalProjectClassesHashTheirQualifiedName) {
  iop::IOPItemOpConvertorRangeClass range("IOPItemOpConvertorRange", nullptr);
  // The key hashes the name with its namespace, while GetClassName leaves the namespace out.
  EXPECT_EQ(range.GetTypeKey(), ClassHash("iop::IOPItemOpConvertorRangeClass"));
  EXPECT_STREQ(range.GetClassName(), "IOPItemOpConvertorRangeClass");
  EXPECT_TRUE(range.IsA(BaseClass::kClassHash));
  EXPECT_FALSE(range.IsA(BaseItem::kClassHash));
  AudioSettingsClass settings("AudioSettings", nullptr);
  EXPECT_TRUE(settings.IsA(ModuleUserSettingsClass::kClassHash));
}

}  // namespace
}  // namespace tsr
