// The layer-mask test with and without project settings.

#include "physics/physics_settings.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tsr {
namespace {

struct MaskCase {
  uint32_t mask;
  bool unusable;
};

TEST(PhysicsSettingsTest, WithoutSettingsOnlyZeroAndAllOnesAreUnusable) {
  PhysicsSettings::Set(nullptr);
  const MaskCase cases[] = {
      {0, true}, {~0u, true}, {1, false}, {0x80000000u, false}, {0x7FFFFFFFu, false},
  };
  for (const MaskCase& c : cases) {
    EXPECT_EQ(PhysicsSettings::IsUnusableLayerMask(c.mask), c.unusable) << std::hex << c.mask;
  }
}

TEST(PhysicsSettingsTest, DefinedLayersBoundTheUsableMasks) {
  const PhysicsSettings four(4);
  PhysicsSettings::Set(&four);
  const MaskCase cases[] = {
      {0, true},    {~0u, true},  {0xF, true},  // every defined layer
      {0x10, true},                             // the first bit past them
      {0x8, false}, {0x7, false}, {0x5, false},
  };
  for (const MaskCase& c : cases) {
    EXPECT_EQ(PhysicsSettings::IsUnusableLayerMask(c.mask), c.unusable) << std::hex << c.mask;
  }
  // More layers than a mask holds count as 32.
  const PhysicsSettings many(40);
  PhysicsSettings::Set(&many);
  EXPECT_EQ(many.GetLayerCount(), 32u);
  EXPECT_FALSE(PhysicsSettings::IsUnusableLayerMask(0x80000000u));
  EXPECT_TRUE(PhysicsSettings::IsUnusableLayerMask(~0u));
  PhysicsSettings::Set(nullptr);
}

}  // namespace
}  // namespace tsr

namespace tsr {
namespace {

TEST(PhysicsSettingsTest, TheDefaultSurfaceOutlivesTheReferenceItComesWith) {
  const SurfaceProperties* first = PhysicsSettings::GetDefaultSurfaceProperties().Get();
  ASSERT_NE(first, nullptr);
  // The reference was dropped at once; the surface is still the same object.
  EXPECT_EQ(PhysicsSettings::GetDefaultSurfaceProperties().Get(), first);
  EXPECT_GE(first->RefCount(), 1);
  EXPECT_EQ(first->GetName(), "default");
}

}  // namespace
}  // namespace tsr
