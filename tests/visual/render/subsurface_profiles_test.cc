// Subsurface profiles: lookups by name key and settings, the cap, teardown giving back every
// reference, and the 256-record slot table.

#include "visual/render/subsurface_profiles.h"

#include <gtest/gtest.h>

namespace tsr {
namespace {

// The returned pointer holds the only reference, so the counts below start from 1 and anything
// above that belongs to the manager.
RefPtr<RefCountObject> Item() {
  return RefPtr<RefCountObject>(new RefCountObject());
}

TEST(SubsurfaceProfilesTest, ProfilesAreFoundByNameOrSettingsAndTeardownGivesThemBack) {
  RefPtr<RefCountObject> skin = Item();
  RefPtr<RefCountObject> skin_kernel = Item();
  RefPtr<RefCountObject> wax = Item();
  {
    // The inner scope ends the manager's life before the last two checks, while the test's own
    // pointers still hold the objects.
    SubsurfaceProfileManager manager;
    EXPECT_EQ(manager.Add(0x51, skin, skin_kernel), 0);
    EXPECT_EQ(manager.Add(0x77, wax, nullptr), 1);
    EXPECT_EQ(manager.Add(0x51, wax, nullptr), 0);  // a known key keeps its profile
    // Settings are required, so a null one is refused even with a kernel; the line for 0x77 shows
    // that a null kernel is accepted.
    EXPECT_EQ(manager.Add(0x99, nullptr, skin_kernel), -1);
    EXPECT_EQ(manager.GetCount(), 2u);
    EXPECT_EQ(manager.FindByName(0x77), 1);
    EXPECT_EQ(manager.FindBySettings(skin.Get()), 0);
    EXPECT_EQ(manager.FindByName(0x12), -1);
    EXPECT_EQ(manager.Get(0).kernel.Get(), skin_kernel.Get());
    // With two profiles, index 2 is one past the end and reads as an empty profile.
    EXPECT_FALSE(manager.Get(2).settings);
    manager.SetDefault(1);
    EXPECT_EQ(manager.GetDefault(), 1);
    // One reference is the test's, the other profile 0's. The refused wax under 0x51 must leave no
    // reference behind, or the next count would be 4.
    EXPECT_EQ(skin->RefCount(), 2);
    EXPECT_EQ(wax->RefCount(), 3);  // the profile and the default

    manager.Clear();
    EXPECT_EQ(skin->RefCount(), 1);
    EXPECT_EQ(skin_kernel->RefCount(), 1);
    EXPECT_EQ(wax->RefCount(), 1);
    EXPECT_EQ(manager.GetCount(), 0u);
    // The default holds a reference of its own, so Clear has to drop it too for wax to fall from 3
    // to 1.
    EXPECT_EQ(manager.GetDefault(), -1);
    EXPECT_EQ(manager.FindByName(0x51), -1);
    EXPECT_EQ(manager.FindBySettings(skin.Get()), -1);

    EXPECT_EQ(manager.Add(0x51, skin, skin_kernel), 0);  // usable again
  }
  EXPECT_EQ(skin->RefCount(), 1);  // the destructor tears down the same way
  EXPECT_EQ(skin_kernel->RefCount(), 1);
}

TEST(SubsurfaceProfilesTest, AFullManagerRefusesNewProfiles) {
  SubsurfaceProfileManager manager;
  RefPtr<RefCountObject> settings = Item();
  // One settings object serves every key: a profile is new when its key is new, even if its
  // settings are already in use.
  for (uint32_t key = 0; key < kMaxSubsurfaceProfiles; ++key) {
    ASSERT_EQ(manager.Add(key, settings, nullptr), static_cast<int32_t>(key));
  }
  EXPECT_EQ(manager.Add(kMaxSubsurfaceProfiles, settings, nullptr), -1);
  // A known key needs no room, so it still answers its index when the manager is full.
  EXPECT_EQ(manager.Add(7, settings, nullptr), 7);
}

TEST(SubsurfaceProfilesTest, TheSlotTableHoldsTwoHundredFiftySixRecords) {
  // The slot table is reached through free functions and outlives a single test, so it is reset
  // before its empty state is checked.
  ResetSubsurfaceSlots();
  EXPECT_EQ(GetSubsurfaceSlot(0).index, -1);
  EXPECT_EQ(GetSubsurfaceSlot(0).flags, 0u);
  EXPECT_TRUE(SetSubsurfaceSlot(255, 4, 0x10));
  EXPECT_EQ(GetSubsurfaceSlot(255).index, 4);
  EXPECT_EQ(GetSubsurfaceSlot(255).flags, 0x10u);
  EXPECT_FALSE(SetSubsurfaceSlot(kSubsurfaceSlotCount, 4, 0));
  EXPECT_EQ(GetSubsurfaceSlot(kSubsurfaceSlotCount).index, -1);
  EXPECT_TRUE(SetSubsurfaceSlot(255, -1, 0x10));  // cleared, flags with it
  EXPECT_EQ(GetSubsurfaceSlot(255).flags, 0u);
  // Slot 255 is already cleared, so another record is set to give the reset something to remove.
  SetSubsurfaceSlot(3, 1, 0);
  ResetSubsurfaceSlots();
  EXPECT_EQ(GetSubsurfaceSlot(3).index, -1);
}

}  // namespace
}  // namespace tsr
