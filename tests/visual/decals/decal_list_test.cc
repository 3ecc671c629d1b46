// Attaching decals to a list: a new decal replaces older built ones of its material within
// half its size, the oldest trimmable decals go past the limits, replaced and trimmed decals are
// flagged (on their parent when they have one) and registered decals can be freed by the world.

#include "visual/decals/decal_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "visual/decals/decal_test_support.h"

namespace tsr {
namespace {

// The tests attach decals to a list slot and then read flags, list order and registration. The
// slot starts empty and AttachDecal fills it with a list on first use, so resetting it gives the
// next case a new list. A decal that is replaced or trimmed leaves the list but stays registered
// with the world, which is why the tests can still read it afterwards. It returns to the pool only
// when the world frees flagged decals. The order of attaching matters, as the older decal is the
// one that gives way.
class DecalListTest : public test::DecalTest {
 protected:
  void Attach(Decal* decal, uint32_t max_decals = kMeshMaxDecals,
              uint32_t max_triangles = kMeshMaxTriangles) {
    AttachDecal(world_, decal, slot_, max_decals, max_triangles);
  }

  std::vector<Decal*> Listed() {
    std::vector<Decal*> listed;
    for (Decal& decal : slot_->decals) listed.push_back(&decal);
    return listed;
  }

  std::unique_ptr<DecalList> slot_;
};

// All decals here have size 1, so the reach is 0.5 and the comparison is strict: 0.4 away
// replaces, exactly 0.5 does not. The older decal must also be built, not kept, and of the same
// material.
TEST_F(DecalListTest, ASimilarDecalWithinHalfItsSizeReplacesTheOlderOne) {
  RefPtr<Material> material = NewMaterial();
  RefPtr<Material> other = NewMaterial();
  struct Case {
    const char* what;
    Vector3 offset;
    bool same_material;
    uint32_t old_flags;
    bool replaced;
  } cases[] = {
      {"0.4 away", {0.4f, 0, 0}, true, kDecalBuilt, true},
      {"exactly half the size away", {0, 0, 0.5f}, true, kDecalBuilt, false},
      {"another material", {0.4f, 0, 0}, false, kDecalBuilt, false},
      {"kept", {0.4f, 0, 0}, true, kDecalBuilt | kDecalKept, false},
      {"not built", {0.4f, 0, 0}, true, 0, false},
  };
  for (const Case& c : cases) {
    slot_.reset();
    StaticDecal* first = BuiltStatic(material, {0, 0, 0}, 1.0f);
    // This overwrites the flags the helper set, so the last case really lacks the built flag.
    first->flags = c.old_flags;
    Attach(first);
    StaticDecal* second = BuiltStatic(c.same_material ? material : other, c.offset, 1.0f);
    Attach(second);

    EXPECT_EQ(first->HasFlag(kDecalFlagged), c.replaced) << c.what;
    EXPECT_EQ(slot_->count, c.replaced ? 1u : 2u) << c.what;
    EXPECT_EQ(Listed().back(), second) << c.what;
    EXPECT_EQ(first->owning_list == nullptr, c.replaced) << c.what;
    // Replaced decals stay registered until the world frees them.
    EXPECT_TRUE(world_.IsRegistered(first)) << c.what;
  }
}

// The parent gets a list of its own, so the new decal meets only the child in the slot under test.
TEST_F(DecalListTest, AReplacedChildFlagsItsParent) {
  RefPtr<Material> material = NewMaterial();
  StaticDecal* parent = BuiltStatic(material, {5, 0, 0}, 1.0f);
  StaticDecal* child = BuiltStatic(material, {0, 0, 0}, 1.0f);
  // The link must exist before the child is attached, because attaching a decal that has a parent
  // does not register it.
  AddChild(parent, child);
  std::unique_ptr<DecalList> parent_slot;
  AttachDecal(world_, parent, parent_slot, kMeshMaxDecals, kMeshMaxTriangles);
  Attach(child);
  EXPECT_FALSE(world_.IsRegistered(child));  // a child goes with its parent

  Attach(BuiltStatic(material, {0.1f, 0, 0}, 1.0f));
  // HasFlag reads the decal's own bits, while IsFlagged also answers for the parent. The child
  // therefore counts as flagged without carrying the flag.
  EXPECT_FALSE(child->HasFlag(kDecalFlagged));
  EXPECT_TRUE(parent->HasFlag(kDecalFlagged));
  EXPECT_TRUE(child->IsFlagged());
}

TEST_F(DecalListTest, TheOldestTrimmableDecalGivesWayPastTheLimits) {
  RefPtr<Material> material = NewMaterial();
  // Far apart, so that none replaces another.
  auto spaced = [&](int i, uint32_t triangles, uint32_t flags) {
    // Neighbours are 10 apart against a reach of 0.5.
    return BuiltStatic(material, {10.0f * static_cast<float>(i), 0, 0}, 1.0f, triangles, flags);
  };
  std::vector<StaticDecal*> decals;
  decals.push_back(spaced(0, 1, kDecalKept));
  // Each has one triangle, so 64 of them stay far below the triangle limit and only the number of
  // decals matters in this half.
  for (int i = 1; i < 64; ++i) decals.push_back(spaced(i, 1, 0));
  for (StaticDecal* decal : decals) Attach(decal);
  ASSERT_EQ(slot_->count, 64u);

  // The 65th decal pushes one out. The search starts at the oldest, passes over the kept one and
  // takes the next.
  StaticDecal* newest = spaced(64, 1, 0);
  Attach(newest);
  EXPECT_EQ(slot_->count, 64u);
  EXPECT_FALSE(decals[0]->IsFlagged());  // kept
  EXPECT_TRUE(decals[1]->IsFlagged());   // the oldest that may go
  EXPECT_FALSE(decals[2]->IsFlagged());
  EXPECT_EQ(Listed().back(), newest);

  // Triangles: 8100 + 100 more passes 8192, so the oldest trimmable ones go until it fits.
  slot_.reset();
  StaticDecal* big = spaced(100, 8100, 0);
  StaticDecal* small = spaced(101, 50, 0);
  Attach(big);
  Attach(small);
  Attach(spaced(102, 100, 0));
  EXPECT_FALSE(big->IsFlagged());  // the sum counts the decals already listed: 8150
  // The list can exceed the limit until the next attach: the 100 triangles before this brought it
  // to 8250 untrimmed. Dropping the big decal leaves 50 + 100, so the small one may stay.
  Attach(spaced(103, 100, 0));     // 8250 > 8192
  EXPECT_TRUE(big->IsFlagged());
  EXPECT_FALSE(small->IsFlagged());
}

TEST_F(DecalListTest, TracksAreNeitherReplacedNorTrimmedAndGoToTheGrid) {
  RefPtr<Material> material = NewMaterial();
  TrackDecal* first = NewTrack(material);
  // Built, of the same material and of size 1, the first track meets the conditions under which a
  // static decal is replaced.
  first->flags |= kDecalBuilt;
  first->size = 1.0f;
  Attach(first, kTrackMaxDecals, kTrackMaxTriangles);
  TrackDecal* second = NewTrack(material);
  second->size = 1.0f;
  // A limit of one decal is already reached by the first track, yet both remain listed.
  Attach(second, 1, kTrackMaxTriangles);

  EXPECT_FALSE(first->IsFlagged());
  EXPECT_EQ(slot_->count, 2u);
  EXPECT_TRUE(world_.GetGrid().ContainsTrackDecal(first));
  EXPECT_TRUE(world_.GetGrid().ContainsTrackDecal(second));
  EXPECT_EQ(world_.GetPlainCount(), 0u);
}

TEST_F(DecalListTest, KeptAndPlainDecalsAreRegisteredApartOnce) {
  RefPtr<Material> material = NewMaterial();
  StaticDecal* kept = BuiltStatic(material, {0, 0, 0}, 1.0f, 1, kDecalKept);
  StaticDecal* plain = BuiltStatic(material, {9, 0, 0}, 1.0f);
  Attach(kept);
  Attach(plain);
  // Attaching has already registered this decal, so the second call must not count it again.
  world_.Register(plain);
  EXPECT_EQ(world_.GetKeptCount(), 1u);
  EXPECT_EQ(world_.GetPlainCount(), 1u);
}

TEST_F(DecalListTest, RefreshSimilarDecalSetsTheLifetimeOfANearMatch) {
  RefPtr<Material> material = NewMaterial();
  RefPtr<Material> other = NewMaterial();
  struct Case {
    const char* what;
    float size;
    Vector3 at;
    const RefPtr<Material>* asked;
    uint32_t flags;
    bool refreshed;
  } cases[] = {
      // Reach min(0.25 size^2, 0.1): 0.1 for size 1, 0.04 for size 0.4.
      {"0.2 away, size 1", 1.0f, {0.2f, 0, 0}, &material, kDecalBuilt, true},
      {"0.35 away, size 1", 1.0f, {0.35f, 0, 0}, &material, kDecalBuilt, false},
      {"0.15 away, size 0.4", 0.4f, {0, 0.15f, 0}, &material, kDecalBuilt, true},
      {"0.25 away, size 0.4", 0.4f, {0, 0.25f, 0}, &material, kDecalBuilt, false},
      {"another material", 1.0f, {0.2f, 0, 0}, &other, kDecalBuilt, false},
      {"kept", 1.0f, {0.2f, 0, 0}, &material, kDecalBuilt | kDecalKept, false},
      {"not built", 1.0f, {0.2f, 0, 0}, &material, 0, false},
  };
  for (const Case& c : cases) {
    slot_.reset();
    // The decal itself is always of size 1; the reach follows the size passed to the call.
    // Otherwise 0.25 away (0.0625) would match in the size 0.4 case.
    StaticDecal* decal = BuiltStatic(material, {0, 0, 0}, 1.0f);
    decal->flags = c.flags;
    decal->lifetime = 3.0f;
    Attach(decal);
    EXPECT_EQ(RefreshSimilarDecal(world_, slot_.get(), c.asked->Get(), c.at, c.size, 42.0f),
              c.refreshed)
        << c.what;
    EXPECT_EQ(decal->lifetime, c.refreshed ? 42.0f : 3.0f) << c.what;
  }
  // A slot that has had no decal attached holds no list, so null has to mean no match.
  EXPECT_FALSE(RefreshSimilarDecal(world_, nullptr, material.Get(), {}, 1.0f, 1.0f));
}

TEST_F(DecalListTest, AFreedListFlagsAndForgetsItsDecals) {
  RefPtr<Material> material = NewMaterial();
  StaticDecal* a = BuiltStatic(material, {0, 0, 0}, 1.0f);
  StaticDecal* b = BuiltStatic(material, {9, 0, 0}, 1.0f);
  Attach(a);
  Attach(b);
  // Detaching clears each decal's link and owner before the list is destroyed, so no decal points
  // to a list that is gone.
  slot_->FlagAndDetachAll();
  slot_.reset();
  for (StaticDecal* decal : {a, b}) {
    EXPECT_TRUE(decal->IsFlagged());
    EXPECT_EQ(decal->owning_list, nullptr);
    EXPECT_FALSE(decal->IsLinked());
  }
  // The world drops both flagged decals from its register and hands them to the pool, where they
  // wait as free statics.
  world_.FreeFlaggedDecals();
  EXPECT_EQ(world_.GetPlainCount(), 0u);
  EXPECT_EQ(pool_.GetFreeCount(DecalKind::kStatic), 2u);
}

}  // namespace
}  // namespace tsr
