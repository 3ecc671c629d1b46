// The decal pool: records are reused only when their previous geometry was at least as large,
// at most 32 wait per kind, and a release gives back the material, the list place and the
// children.

#include "visual/decals/decal_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "visual/decals/decal_list.h"
#include "visual/decals/decal_test_support.h"

namespace tsr {
namespace {

using DecalPoolTest = test::DecalTest;

// Each acquired decal adds one use to the material, so 33 held together read as 33. On release the
// first 32 wait and the last finds no room. The dynamic count stays 0 because every kind has its
// own free records.
TEST_F(DecalPoolTest, AThirtyThirdReleasedStaticIsDestroyed) {
  RefPtr<Material> material = NewMaterial();
  std::vector<Decal*> decals;
  for (int i = 0; i < 33; ++i) {
    decals.push_back(pool_.AcquireDecal(DecalKind::kStatic, material, nullptr, 0, 3, 3));
  }
  EXPECT_EQ(material->GetUseCount(), 33u);
  for (Decal* decal : decals) pool_.ReleaseDecal(decal);
  EXPECT_EQ(pool_.GetFreeCount(DecalKind::kStatic), DecalPool::kMaxFreeDecals);
  EXPECT_EQ(pool_.GetFreeCount(DecalKind::kDynamic), 0u);
  // Waiting records hold neither a use nor a reference of the material.
  EXPECT_EQ(material->GetUseCount(), 0u);
  // The one reference left is the local pointer of this test.
  EXPECT_EQ(material->RefCount(), 1);
}

// What counts is how many elements the last user pushed, not the room allocated. The record has
// room for 100 indices but held 6, so a request for 12 passes it over.
TEST_F(DecalPoolTest, ReuseNeedsThePreviousCountsNotTheCapacity) {
  RefPtr<Material> material = NewMaterial();
  auto* used = static_cast<StaticDecal*>(
      pool_.AcquireDecal(DecalKind::kStatic, material, nullptr, 0, 4, 100));
  EXPECT_EQ(used->vertices.Capacity(), 4u);
  EXPECT_EQ(used->indices.Capacity(), 100u);
  for (int i = 0; i < 4; ++i) used->vertices.Push(StaticDecalVertex{});
  for (int i = 0; i < 6; ++i) used->indices.Push(0);
  pool_.ReleaseDecal(used);

  struct Case {
    uint32_t vertices, indices;
    bool reused;
  } cases[] = {
      {4, 12, false},  // fewer indices than asked, though the block would hold them
      {5, 6, false},   // fewer vertices
      {4, 6, true},
  };
  // Records made by the first two cases are released too, but were never filled. Their counts of 0
  // are too small for the last request, which therefore finds the original record.
  for (const Case& c : cases) {
    Decal* decal =
        pool_.AcquireDecal(DecalKind::kStatic, material, nullptr, 0, c.vertices, c.indices);
    EXPECT_EQ(decal == used, c.reused) << c.vertices << " vertices, " << c.indices << " indices";
    if (decal != used) {
      auto* fresh = static_cast<StaticDecal*>(decal);
      EXPECT_EQ(fresh->vertices.Capacity(), c.vertices);
      EXPECT_EQ(fresh->indices.Capacity(), c.indices);
    } else {
      // Reset empties the arrays of the reused record.
      EXPECT_EQ(used->vertices.Count(), 0u);
      EXPECT_EQ(used->indices.Count(), 0u);
    }
    pool_.ReleaseDecal(decal);
  }
}

// Tracks skip the size check used for statics: this one is released with empty arrays and still
// answers a request for 5000 of each. A null material is accepted as well.
TEST_F(DecalPoolTest, ANewTrackHasRoomForTwoHundredOfEach) {
  TrackDecal* track = NewTrack(NewMaterial());
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->kind, DecalKind::kTrack);
  EXPECT_EQ(track->vertices.Capacity(), 200u);
  EXPECT_EQ(track->indices.Capacity(), 200u);
  EXPECT_EQ(track->extras.Capacity(), 200u);
  pool_.ReleaseDecal(track);
  // Any free track is taken, whatever the counts asked for.
  EXPECT_EQ(pool_.AcquireDecal(DecalKind::kTrack, nullptr, nullptr, 0, 5000, 5000), track);
  pool_.ReleaseDecal(track);
  // The value 3 is none of the kinds the pool makes, and the result is null instead of a record.
  EXPECT_EQ(pool_.AcquireDecal(static_cast<DecalKind>(3), nullptr, nullptr, 0, 1, 1), nullptr);
}

TEST_F(DecalPoolTest, AcquireResetsWhatTheLastUseLeft) {
  RefPtr<Material> material = NewMaterial();
  StaticDecal* decal = BuiltStatic(material, {1, 2, 3}, 1.0f);
  // These values differ from the defaults checked below, so a field that was not reset would show.
  decal->lifetime = 5.0f;
  decal->fade_time = 9.0f;
  decal->radius = 4.0f;
  decal->vertex_buffer = {0x1000, 16, 3};
  decal->index_buffer = {0x2000, 8, 1};
  pool_.ReleaseDecal(decal);

  RefPtr<Material> other = NewMaterial();
  // Asking for 0 vertices and 0 indices lets the waiting record qualify whatever it held.
  Decal* again = pool_.AcquireDecal(DecalKind::kStatic, other, nullptr, kDecalKept, 0, 0);
  ASSERT_EQ(again, decal);
  // The flags are exactly those passed in, so the built flag of the last use is gone.
  EXPECT_EQ(again->flags, kDecalKept);
  EXPECT_EQ(again->lifetime, 60.0f);
  EXPECT_EQ(again->fade_time, 2.0f);
  EXPECT_EQ(again->radius, 0.0f);
  EXPECT_EQ(again->triangle_count, 0u);
  EXPECT_FALSE(again->vertex_buffer.IsAllocated());
  EXPECT_FALSE(again->index_buffer.IsAllocated());
  EXPECT_EQ(again->material, other);
  EXPECT_EQ(other->GetUseCount(), 1u);
  EXPECT_FALSE(again->IsLinked());
  pool_.ReleaseDecal(again);
}

TEST_F(DecalPoolTest, ReleaseLeavesTheListAndTakesTheChildrenAlong) {
  RefPtr<Material> material = NewMaterial();
  StaticDecal* parent = BuiltStatic(material, {}, 1.0f);
  StaticDecal* child = BuiltStatic(material, {}, 1.0f);
  AddChild(parent, child);
  // Adding the same child again changes nothing; a second entry would have the parent's release
  // reach it twice.
  AddChild(parent, child);
  EXPECT_EQ(parent->children.Count(), 1u);
  EXPECT_EQ(child->parent, parent);

  // Parent and child sit in different lists, so the release has to unlink each from its own.
  DecalList parent_list;
  DecalList child_list;
  parent_list.Append(parent);
  child_list.Append(child);
  // This one call returns both records to the pool, so the child must not be released separately
  // afterwards.
  pool_.ReleaseDecal(parent);
  EXPECT_EQ(parent_list.count, 0u);
  EXPECT_EQ(child_list.count, 0u);
  EXPECT_EQ(child_list.Head(), nullptr);
  EXPECT_EQ(pool_.GetFreeCount(DecalKind::kStatic), 2u);
  EXPECT_EQ(material->GetUseCount(), 0u);
}

}  // namespace
}  // namespace tsr
