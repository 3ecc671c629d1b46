/*
 * Walks the game project module and checks that the input classes declare what their fixture
 * lists, and that the controls of the gamepad and joystick profiles are objects of the key profile
 * class.
 */
#include "config/input/input_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "reflection/classes/class_registrator.h"
#include "reflection/containers/base_container.h"
#include "support/reflection/declaration_dump.h"

namespace tsr {
namespace {

TEST(InputSettingsTest, DeclarationsMatchTheFixture) {
  test::ModuleWalk walk("GameProject");
  const std::string expected = test::ReadFixture("config/input_settings.txt");
  // Reports a missing or empty fixture as such, before the comparison buries it in a long
  // difference.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(test::DumpClasses(walk, {"InputDeviceUserSettings", "InputProfileGamepad",
                                     "InputProfileJoystick", "InputProfileKey"}),
            expected);
}

TEST(InputSettingsTest, EveryControlResolvesToTheKeyProfileClass) {
  test::ModuleWalk walk("GameProject");
  const BaseClass* key = walk.registry().FindByName("InputProfileKey");
  ASSERT_NE(key, nullptr);
  for (const char* profile : {"InputProfileGamepad", "InputProfileJoystick"}) {
    SCOPED_TRACE(profile);
    const BaseClass* descriptor = walk.registry().FindByName(profile);
    ASSERT_NE(descriptor, nullptr);
    // Without variables the loop below would pass without checking anything.
    ASSERT_GT(descriptor->GetVariableCount(), 0u);
    for (const VariableDecl& decl : descriptor->GetVariables()) {
      // Compares addresses: the class must be the very descriptor in this walk's registry, not
      // another one with the same name.
      EXPECT_EQ(decl.object_class, key) << decl.name;
    }
  }
}

}  // namespace
}  // namespace tsr
