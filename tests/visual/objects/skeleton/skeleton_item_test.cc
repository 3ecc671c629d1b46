// Bone lookups by name and hash, and the counted name of shared items.

#include <gtest/gtest.h>

#include "system/core/ref_count.h"
#include "visual/objects/item.h"
#include "visual/objects/skeleton/skeleton.h"

namespace tsr {
namespace {

Matrix34 At(float x) {
  Matrix34 m;
  m.SetIdentity();
  m.position = {x, 0, 0};
  return m;
}

TEST(SkeletonTest, FindsBonesByNameIgnoringCaseAndByHash) {
  Skeleton skeleton;
  ASSERT_EQ(skeleton.AddBone("root", At(0)), 0);
  ASSERT_EQ(skeleton.AddBone("Spine", At(1)), 1);
  ASSERT_EQ(skeleton.AddBone("spine", At(2)), 2);
  ASSERT_EQ(skeleton.AddBone("spine", At(3)), 3);  // names equal but for case: the first wins

  struct Case {
    const char* name;
    int32_t index;
  };
  const Case cases[] = {{"root", 0},  {"ROOT", 0},  {"Spine", 1}, {"spine", 1},
                        {"SPINE", 1}, {"spin", -1}, {"", -1},     {nullptr, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
    EXPECT_EQ(skeleton.FindBoneName(c.name), c.index);
  }

  // djb2 over the bytes ORed with 0x20 and taken as signed: case does not count, and bytes
  // above 0x7F subtract.
  EXPECT_EQ(skeleton.GetBoneHash(0), 0x7C9D79A9u);
  EXPECT_EQ(BoneNameHash("Root"), 0x7C9D79A9u);
  EXPECT_EQ(BoneNameHash("\xC9"), 5381u * 33u - 23u);
  EXPECT_EQ(skeleton.GetBoneHash(1), skeleton.GetBoneHash(2));
  EXPECT_EQ(skeleton.GetBoneHash(-1), 0u);
  EXPECT_EQ(skeleton.GetBoneHash(4), 0u);
  EXPECT_EQ(skeleton.FindBoneByHash(skeleton.GetBoneHash(3)), 1);

  Matrix34 transform;
  ASSERT_TRUE(skeleton.GetBoneTransform(3, transform));
  EXPECT_EQ(transform.position.x, 3.0f);
  EXPECT_FALSE(skeleton.GetBoneTransform(4, transform));
}

TEST(ItemTest, SharesItsNameAndGivesItBack) {
  DynStringBase first = "Default";
  DynStringBase second = "Pressed";
  {
    RefPtr<Item> item(new Item);
    EXPECT_TRUE(item->GetName().IsEmpty());
    item->SetName(first);
    EXPECT_EQ(item->GetName().data(), first.data());  // the same block, not a copy
    EXPECT_FALSE(first.IsUnique());

    item->SetName(second);
    EXPECT_TRUE(first.IsUnique());
    EXPECT_FALSE(second.IsUnique());
    item->SetName(item->GetName());  // its own name: the hold stays
    EXPECT_EQ(item->GetName().sv(), "Pressed");
    EXPECT_FALSE(second.IsUnique());
  }
  EXPECT_TRUE(second.IsUnique());
}

}  // namespace
}  // namespace tsr
