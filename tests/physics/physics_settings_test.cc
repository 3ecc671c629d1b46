// The layer-mask test with and without project settings.

#include "physics/settings/physics_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace tsr {
namespace {

// Checks which layer masks count as degenerate, that non-finite gravity and margin are ignored,
// and that the default surface is shared. The mask test is static and reads the settings through a
// global pointer, so the mask tests aim that pointer at local objects or at null before asking.
// They must leave it null at the end, since those objects die with the test. Most mask
// expectations are tables of a mask and whether it is unusable.
struct MaskCase {
  uint32_t mask;
  bool unusable;
};

TEST(PhysicsSettingsTest, WithoutSettingsOnlyZeroAndAllOnesAreUnusable) {
  PhysicsSettings::Set(nullptr);
  // With no layer count to go by, a mask missing just one bit, such as 0x7FFFFFFF, is still
  // usable.
  const MaskCase cases[] = {
      {0, true}, {~0u, true}, {1, false}, {0x80000000u, false}, {0x7FFFFFFFu, false},
  };
  for (const MaskCase& c : cases) {
    EXPECT_EQ(PhysicsSettings::IsDegenerateLayerMask(c.mask), c.unusable) << std::hex << c.mask;
  }
}

TEST(PhysicsSettingsTest, DefinedLayersBoundTheUsableMasks) {
  const PhysicsSettings four(4);
  PhysicsSettings::Set(&four);
  // Four layers use bits 0 to 3, so all of them together make 0xF. The usable masks lie between
  // none and all: 0x8 is a single layer and passes, while 0x10 names a layer that does not exist.
  const MaskCase cases[] = {
      {0, true},    {~0u, true},  {0xF, true},  // every defined layer
      {0x10, true},                             // the first bit past them
      {0x8, false}, {0x7, false}, {0x5, false},
  };
  for (const MaskCase& c : cases) {
    EXPECT_EQ(PhysicsSettings::IsDegenerateLayerMask(c.mask), c.unusable) << std::hex << c.mask;
  }
  // The project's own counts: 32 and 3 layers.
  const PhysicsSettings all(32);
  PhysicsSettings::Set(&all);
  EXPECT_TRUE(PhysicsSettings::IsDegenerateLayerMask(0));
  EXPECT_TRUE(PhysicsSettings::IsDegenerateLayerMask(0xFFFFFFFFu));
  EXPECT_FALSE(PhysicsSettings::IsDegenerateLayerMask(5));
  const PhysicsSettings three(3);
  PhysicsSettings::Set(&three);
  // With three layers, 7 is all of them and 8 is the first bit beyond; 3 leaves one out and is
  // usable.
  EXPECT_TRUE(PhysicsSettings::IsDegenerateLayerMask(7));
  EXPECT_TRUE(PhysicsSettings::IsDegenerateLayerMask(8));
  EXPECT_FALSE(PhysicsSettings::IsDegenerateLayerMask(3));
  // More layers than a mask holds count as 32.
  const PhysicsSettings many(40);
  PhysicsSettings::Set(&many);
  EXPECT_EQ(many.GetLayerCount(), 32u);
  EXPECT_FALSE(PhysicsSettings::IsDegenerateLayerMask(0x80000000u));
  EXPECT_TRUE(PhysicsSettings::IsDegenerateLayerMask(~0u));
  // Resets the pointer while the local settings still exist, so no later test reads a dead object.
  PhysicsSettings::Set(nullptr);
}

}  // namespace
}  // namespace tsr

namespace tsr {
namespace {

TEST(PhysicsSettingsTest, GravityAndMarginThatAreNotFiniteKeepTheOldValues) {
  PhysicsSettings settings(4);
  settings.SetGravity({0, -9.81f, 0});
  settings.SetMargin(0.04f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Each bad value follows a good one, so a setter that stored it, or reset to some default, would
  // fail the exact comparisons below.
  for (float bad : {nan, inf, -inf}) {
    settings.SetGravity({0, bad, 0});
    settings.SetMargin(bad);
  }
  EXPECT_EQ(settings.GetGravity().y, -9.81f);
  EXPECT_EQ(settings.GetMargin(), 0.04f);
}

TEST(PhysicsSettingsTest, TheDefaultSurfaceOutlivesTheReferenceItComesWith) {
  const SurfaceProperties* first = PhysicsSettings::GetDefaultSurfaceProperties().Get();
  ASSERT_NE(first, nullptr);
  // The reference was dropped at once; the surface is still the same object.
  EXPECT_EQ(PhysicsSettings::GetDefaultSurfaceProperties().Get(), first);
  // The call's own reference is gone by now, so a count of at least 1 means another owner keeps
  // the surface alive.
  EXPECT_GE(first->RefCount(), 1);
}

}  // namespace
}  // namespace tsr
