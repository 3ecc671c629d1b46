// The track decal grid: cells of world positions, the pending list of far finished tracks, and
// the address-sorted set of registered tracks.

#include "visual/decals/decal_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "visual/decals/tracks/track_decal.h"

namespace tsr {
namespace {

// The tests drive a DecalGrid built from a shift and a distance threshold. GetCell turns world x
// and z into a cell, and AddDecal compares the cell stored in a track with the reference cell to
// decide whether the track waits in the pending list. The set of registered tracks is separate: it
// orders tracks by address and uses neither cells nor the threshold. The two limits below serve
// the conversion cases as well as the distance cases.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// The coordinate is first cut towards zero and then shifted down, which rounds towards minus
// infinity. With a shift of 2, -0.5 becomes 0 and stays in cell 0, while -5 becomes -5 >> 2 = -2.
TEST(DecalGridTest, GetCellTruncatesThenShifts) {
  const DecalGrid grid(2, 8);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float coordinate;
    int32_t cell;
  } cases[] = {
      {5.9f, 1},
      {7.99f, 1},
      {8.0f, 2},
      {-0.5f, 0},
      {-1.0f, -1},
      {-4.0f, -1},
      {-5.0f, -2},
      // Beyond int32, and NaN: held to the range, NaN as 0.
      {1e20f, kMax >> 2},
      {-1e20f, kMin >> 2},
      {std::numeric_limits<float>::infinity(), kMax >> 2},
      {nan, 0},
  };
  for (const Case& c : cases) {
    // Starting at 99 shows that both fields are written, since no case expects that value.
    DecalCell cell{99, 99};
    // The height of 1234 must not reach the result; x and z take the same coordinate, so both axes
    // are checked at once.
    DecalCell& out = grid.GetCell(cell, {c.coordinate, 1234.0f, c.coordinate});
    EXPECT_EQ(&out, &cell);
    EXPECT_EQ(cell, (DecalCell{c.cell, c.cell})) << c.coordinate;
  }
  // Only the low five bits of the shift count.
  DecalCell cell;
  // 34 & 31 is 2, so 8 lands in cell 2 and -5 in cell -2, as with a shift of 2.
  EXPECT_EQ(DecalGrid(34, 0).GetCell(cell, {8.0f, 0, -5.0f}), (DecalCell{2, -2}));
}

// The threshold is compared, unsquared, with the squared cell distance: (2, 3) gives 4 + 9 = 13 >
// 8 and is queued. The wide cases need more than 32 bits, since 65536 squared would wrap to 0 and
// 46341 squared to a negative number.
TEST(DecalGridTest, AddDecalQueuesTracksBeyondTheThreshold) {
  struct Case {
    int32_t threshold;
    DecalCell reference, cell;
    uint32_t pending;
  } cases[] = {
      {8, {0, 0}, {2, 2}, 0},  // 8 is not beyond 8
      {8, {0, 0}, {2, 3}, 1},
      {8, {0, 0}, {3, 0}, 1},
      {8, {10, -10}, {8, -8}, 0},
      {0, {4, 4}, {4, 4}, 0},
      {0, {4, 4}, {4, 5}, 1},
      // Squared in 32 bits these would wrap to small values and stay.
      {8, {kMin, kMin}, {kMax, kMax}, 1},
      {8, {0, 0}, {65536, 0}, 1},
      {8, {0, 0}, {46341, 0}, 1},
  };
  for (const Case& c : cases) {
    DecalGrid grid(6, c.threshold);
    grid.SetReferenceCell(c.reference);
    TrackDecal track;
    // Only the stored cell is set; the track has no geometry, and the decision does not need it.
    track.grid_cell = c.cell;
    grid.AddDecal(&track);
    EXPECT_EQ(grid.GetPendingCount(), c.pending)
        << "cell " << c.cell.x << "," << c.cell.z << " threshold " << c.threshold;
  }
}

TEST(DecalGridTest, PendingKeepsArrivalOrderAndDuplicates) {
  DecalGrid grid(6, 0);
  TrackDecal near_track;
  TrackDecal far_tracks[2];
  far_tracks[0].grid_cell = {3, 0};
  far_tracks[1].grid_cell = {0, -3};
  // With a threshold of 0 each far track is 9 away and is queued, while the near one, left in its
  // default cell, is not. That leaves three entries, one track being listed twice.
  for (TrackDecal* track : {&far_tracks[1], &near_track, &far_tracks[0], &far_tracks[1]}) {
    grid.AddDecal(track);
  }
  grid.DropPendingDecal(&far_tracks[0]);
  EXPECT_EQ(grid.GetPendingCount(), 2u);
  // Taking the list hands its entries to the caller and leaves the grid with none pending.
  GenericArray<TrackDecal*> pending = grid.TakePendingDecals();
  EXPECT_EQ(std::vector<TrackDecal*>(pending.begin(), pending.end()),
            (std::vector<TrackDecal*>{&far_tracks[1], &far_tracks[1]}));
  EXPECT_EQ(grid.GetPendingCount(), 0u);
}

// The tracks sit in one array, so index order is address order and the expected lists can be
// written by index.
class TrackDecalSetTest : public ::testing::Test {
 protected:
  // Listed addresses in order.
  std::vector<const TrackDecal*> Listed() const {
    return {grid_.GetTrackDecals().begin(), grid_.GetTrackDecals().end()};
  }

  // Ascending addresses.
  TrackDecal tracks_[6];
  DecalGrid grid_{6, 16};
};

TEST_F(TrackDecalSetTest, InsertKeepsAscendingOrderAndRefusesDuplicates) {
  EXPECT_TRUE(grid_.InsertTrackDecal(&tracks_[2]));  // empty
  EXPECT_TRUE(grid_.InsertTrackDecal(&tracks_[4]));  // above the last
  EXPECT_TRUE(grid_.InsertTrackDecal(&tracks_[0]));  // below the first
  EXPECT_TRUE(grid_.InsertTrackDecal(&tracks_[3]));  // between
  EXPECT_TRUE(grid_.InsertTrackDecal(&tracks_[1]));
  // A refused insert must not grow the array, so the capacity is noted before the first, a middle
  // and the last track are offered again.
  const uint32_t capacity = grid_.GetTrackDecals().Capacity();
  for (TrackDecal* listed : {&tracks_[0], &tracks_[2], &tracks_[4]}) {
    EXPECT_FALSE(grid_.InsertTrackDecal(listed));
  }
  EXPECT_EQ(grid_.GetTrackDecals().Capacity(), capacity);
  EXPECT_EQ(Listed(), (std::vector<const TrackDecal*>{&tracks_[0], &tracks_[1], &tracks_[2],
                                                      &tracks_[3], &tracks_[4]}));
}

TEST_F(TrackDecalSetTest, RemoveFindsOnlyListedTracksAndKeepsTheOrder) {
  EXPECT_FALSE(grid_.RemoveTrackDecal(&tracks_[0]));  // empty
  for (int i : {1, 2, 3, 4}) grid_.InsertTrackDecal(&tracks_[i]);
  EXPECT_FALSE(grid_.RemoveTrackDecal(&tracks_[0]));  // below the first
  EXPECT_FALSE(grid_.RemoveTrackDecal(&tracks_[5]));  // above the last
  // This leaves a gap between tracks 2 and 4, so the next search ends at a neighbour and must not
  // remove it.
  grid_.RemoveTrackDecal(&tracks_[3]);
  EXPECT_FALSE(grid_.RemoveTrackDecal(&tracks_[3]));  // between two listed
  const uint32_t capacity = grid_.GetTrackDecals().Capacity();

  grid_.InsertTrackDecal(&tracks_[3]);
  struct Case {
    int removed;
    std::vector<const TrackDecal*> left;
  } cases[] = {
      {2, {&tracks_[1], &tracks_[3], &tracks_[4]}},  // a middle one
      {1, {&tracks_[3], &tracks_[4]}},               // the first
      {4, {&tracks_[3]}},                            // the last
      {3, {}},
  };
  // The cases build on each other: each removal starts from what the previous one left, down to an
  // empty set that still keeps its capacity.
  for (const Case& c : cases) {
    EXPECT_TRUE(grid_.RemoveTrackDecal(&tracks_[c.removed])) << c.removed;
    EXPECT_EQ(Listed(), c.left) << c.removed;
    EXPECT_EQ(grid_.GetTrackDecals().Capacity(), capacity);
  }
}

}  // namespace
}  // namespace tsr
