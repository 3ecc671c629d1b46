// A world's decal bookkeeping: RemoveDecal frees only what this world registered, once; the
// per-frame pass frees flagged static and dynamic decals but leaves flagged tracks to their
// scripts; removal waits for a drawing that walks a list under the decal lock.

#include "visual/decals/world_decals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "system/threads/critical_section.h"
#include "visual/decals/decal_list.h"
#include "visual/decals/decal_test_support.h"

namespace tsr {
namespace {

class WorldDecalsTest : public test::DecalTest {
 protected:
  std::unique_ptr<DecalList> slot_;
};

TEST_F(WorldDecalsTest, RemoveDecalFreesARegisteredDecalOnce) {
  RefPtr<Material> material = NewMaterial();
  StaticDecal* decal = BuiltStatic(material, {}, 1.0f);
  AttachDecal(world_, decal, slot_, kMeshMaxDecals, kMeshMaxTriangles);

  EXPECT_TRUE(world_.RemoveDecal(decal));
  EXPECT_EQ(slot_->count, 0u);
  EXPECT_EQ(pool_.GetFreeCount(DecalKind::kStatic), 1u);
  EXPECT_EQ(material->GetUseCount(), 0u);
  // The handle now names a pooled record: nothing happens, and the record is not read.
  EXPECT_FALSE(world_.RemoveDecal(decal));
  EXPECT_EQ(pool_.GetFreeCount(DecalKind::kStatic), 1u);

  // Never registered here: an unattached decal, a child of a multi-geometry decal.
  StaticDecal* loose = BuiltStatic(material, {}, 1.0f);
  EXPECT_FALSE(world_.RemoveDecal(loose));
  pool_.ReleaseDecal(loose);
}

TEST_F(WorldDecalsTest, RemovingATrackTakesEveryPendingPlaceAlong) {
  TrackDecal* track = NewTrack(NewMaterial());
  AttachDecal(world_, track, slot_, kTrackMaxDecals, kTrackMaxTriangles);
  track->flags |= kDecalBuilt;
  DecalGrid& grid = world_.GetGrid();
  world_.SetGridReference({0, 0, 0});
  grid.GetCell(track->grid_cell, {1000.0f, 0, 0});
  grid.AddDecal(track);
  grid.AddDecal(track);
  ASSERT_EQ(grid.GetPendingCount(), 2u);

  EXPECT_TRUE(world_.RemoveDecal(track));
  EXPECT_EQ(grid.GetPendingCount(), 0u);
  EXPECT_FALSE(grid.ContainsTrackDecal(track));
  EXPECT_FALSE(world_.RemoveDecal(track));
  EXPECT_EQ(pool_.GetFreeCount(DecalKind::kTrack), 1u);
}

TEST_F(WorldDecalsTest, TheGridReferenceFollowsTheCameraAndDrainsFarTracks) {
  TrackDecal* track = NewTrack(NewMaterial());
  AttachDecal(world_, track, slot_, kTrackMaxDecals, kTrackMaxTriangles);
  DecalGrid& grid = world_.GetGrid();
  grid.GetCell(track->grid_cell, {300.0f, 0, 0});  // cell 4 at 64 units a cell

  world_.SetGridReference({260.0f, 5.0f, -10.0f});  // cell (4, -1): 1 cell away
  grid.AddDecal(track);
  EXPECT_EQ(grid.GetPendingCount(), 0u);
  world_.SetGridReference({0, 0, 0});  // 16 is not beyond the threshold
  grid.AddDecal(track);
  EXPECT_EQ(grid.GetPendingCount(), 0u);
  world_.SetGridReference({-1.0f, 0, 0});  // cell (-1, 0): 25 cells squared
  grid.AddDecal(track);
  EXPECT_EQ(world_.DrainPendingTrackDecals(), 1u);
  EXPECT_EQ(grid.GetPendingCount(), 0u);
  // Drained tracks stay registered for their scripts.
  EXPECT_TRUE(world_.IsRegistered(track));
}

TEST_F(WorldDecalsTest, FreeFlaggedDecalsLeavesTracksAndUnflaggedDecals) {
  RefPtr<Material> material = NewMaterial();
  StaticDecal* flagged_kept = BuiltStatic(material, {0, 0, 0}, 1.0f, 1, kDecalKept);
  StaticDecal* flagged = BuiltStatic(material, {5, 0, 0}, 1.0f);
  StaticDecal* shown = BuiltStatic(material, {9, 0, 0}, 1.0f);
  TrackDecal* track = NewTrack(material);
  for (Decal* decal : {static_cast<Decal*>(flagged_kept), static_cast<Decal*>(flagged),
                       static_cast<Decal*>(shown), static_cast<Decal*>(track)}) {
    AttachDecal(world_, decal, slot_, kTrackMaxDecals, kTrackMaxTriangles);
  }
  for (Decal* decal : {static_cast<Decal*>(flagged_kept), static_cast<Decal*>(flagged),
                       static_cast<Decal*>(track)}) {
    slot_->Remove(decal);
    decal->FlagForRemoval();
  }

  world_.FreeFlaggedDecals();
  EXPECT_EQ(world_.GetKeptCount(), 0u);
  EXPECT_EQ(world_.GetPlainCount(), 1u);
  EXPECT_TRUE(world_.IsRegistered(shown));
  EXPECT_TRUE(world_.IsRegistered(track));
  EXPECT_EQ(pool_.GetFreeCount(DecalKind::kStatic), 2u);
  EXPECT_TRUE(world_.RemoveDecal(track));
}

// One thread draws (walks the list under the decal lock, reading every decal) while another
// attaches and removes decals; a decal freed under a walk would show as a use after free, and
// an access outside the lock as a race.
TEST_F(WorldDecalsTest, RemovalWaitsForAListWalk) {
  RefPtr<Material> material = NewMaterial();
  AttachDecal(world_, BuiltStatic(material, {100, 0, 0}, 1.0f), slot_, kMeshMaxDecals,
              kMeshMaxTriangles);
  std::atomic<bool> done{false};
  std::atomic<uint64_t> walks{0};
  std::thread drawing([&] {
    while (!done.load(std::memory_order_acquire)) {
      CriticalSectionGuard guard(world_.GetLock());
      float sum = 0.0f;
      for (Decal& decal : slot_->decals) {
        if (!decal.IsFlagged()) sum += decal.center.x + static_cast<float>(decal.triangle_count);
      }
      EXPECT_GE(sum, 0.0f);
      walks.fetch_add(1, std::memory_order_relaxed);
    }
  });
  for (int i = 0; i < 2000; ++i) {
    StaticDecal* decal = BuiltStatic(material, {static_cast<float>(i % 7), 0, 0}, 1.0f);
    AttachDecal(world_, decal, slot_, kMeshMaxDecals, kMeshMaxTriangles);
    if (i % 3 == 0) world_.FreeFlaggedDecals();
    world_.RemoveDecal(decal);
  }
  while (walks.load(std::memory_order_relaxed) == 0) std::this_thread::yield();
  done.store(true, std::memory_order_release);
  drawing.join();
  EXPECT_EQ(slot_->count, 1u);
  EXPECT_EQ(world_.GetPlainCount(), 1u);
}

}  // namespace
}  // namespace tsr
