// Track decals: how points are merged, rebuilt or committed, continued tracks, sharp turns,
// strips on other entities, the length limit, creation without a pool or terrain, and the
// hand-over of finished tracks to the world's grid.

#include "visual/decals/tracks/track_decal.h"

#include <gtest/gtest.h>

#include <utility>

#include <limits>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "entity_runtime/entities/entity.h"
#include "entity_runtime/entity_test_support.h"
#include "entity_runtime/world/world_bookkeeping.h"
#include "system/threads/critical_section.h"
#include "visual/decals/decal_list.h"
#include "visual/decals/decal_pool.h"
#include "visual/decals/decal_test_support.h"
#include "visual/decals/decal_world_record.h"
#include "visual/decals/tracks/terrain.h"
#include "visual/decals/tracks/track_decal_params.h"
#include "visual/decals/world_decals.h"
#include "visual/materials/material.h"
#include "visual/objects/mesh/mesh_lod.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/mesh/mesh_object_component.h"

namespace tsr {
namespace {

constexpr Vector3 kUp{0.0f, 1.0f, 0.0f};
// Where the fixture's terrain lies: stored height 1 at scale 0.5, one step above, is y 1.
constexpr float kGround = 1.0f;

Vector3 Ground(float x, float z) {
  return {x, kGround, z};
}

// Sets the process-wide track parameters for its scope.
class ScopedTrackParams {
 public:
  explicit ScopedTrackParams(const TrackDecalParams& params)
      : saved_(SetTrackDecalParams(params)) {}
  ~ScopedTrackParams() { SetTrackDecalParams(saved_); }

 private:
  TrackDecalParams saved_;
};

// A world with a visual record whose entities never need linking.
class DecalWorld final : public WorldBookkeeping {
 public:
  DecalWorld() : WorldBookkeeping("decals") {
    SetVisualWorld(std::make_unique<DecalWorldRecord>());
  }
  ~DecalWorld() override { test::DestroyQueuedEntities(delete_queue); }
  void LinkEntity(Entity*) override {}
  void UnlinkEntity(Entity*) override {}
  void UpdateEntityLink(Entity*) override {}
  void OnEntityDeleted(Entity*) override {}
  DecalWorldRecord& Record() { return *GetDecalWorldRecord(this); }
};

// A flat terrain of 64 × 16 cells of size 1 at y = kGround in an entity world, with the decal
// tests' pool.
class TrackDecalTest : public test::DecalTest {
 protected:
  TrackDecalTest() {
    terrain_entity_ = NewEntity({0.0f, 0.0f, 0.0f});
    MakeTerrain(64, 16);
  }
  ~TrackDecalTest() override {
    for (Entity* entity : entities_) entity->Delete();
  }
  void MakeTerrain(uint32_t cells_x, uint32_t cells_z) {
    auto field = std::make_unique<TerrainHeightField>();
    field->Reset(cells_x + 1, cells_z + 1, 1.0f, 1);
    field->height_scale = 0.5f;
    entity_world_.Record().height_field = std::move(field);
    entity_world_.Record().AttachTerrain(terrain_entity_);
  }

  Entity* NewEntity(const Vector3& origin) {
    auto* entity = new Entity();
    entity->SetWorld(&entity_world_);
    Matrix34 frame;
    frame.SetIdentity();
    frame.position = origin;
    entity->SetWorldTransformFromMatrix(frame, false);
    entities_.push_back(entity);
    return entity;
  }

  // Tracks that may grow far beyond the usual length limit, on a terrain of the size given.
  ScopedTrackParams LongTracksOn(uint32_t cells_x, uint32_t cells_z) {
    MakeTerrain(cells_x, cells_z);
    TrackDecalParams params;
    params.max_track_length = 10000.0f;
    return ScopedTrackParams(params);
  }

  TrackDecal* NewTrack(const Vector3& start, const TrackDecal* previous = nullptr,
                       Entity* on = nullptr) {
    return TrackDecal::Create(on != nullptr ? on : terrain_entity_, start, kUp, 1.0f, 60.0f,
                              material_, previous, 1.0f);
  }

  DecalWorld entity_world_;
  Entity* terrain_entity_ = nullptr;
  std::vector<Entity*> entities_;
  RefPtr<Material> material_ = NewMaterial();
};

// Every drawn vertex lies on the ground inside the strip from x0 to x1, 1 wide about z = 2.
void ExpectStripBetween(const TrackDecal& track, float x0, float x1) {
  ASSERT_GT(track.draw_index_count, 0u);
  for (uint32_t i = 0; i < track.draw_index_count; ++i) {
    ASSERT_LT(track.indices[i], track.draw_vertex_count);
  }
  for (uint32_t v = 0; v < track.draw_vertex_count; ++v) {
    const Vector3& q = track.vertices[v].position;
    EXPECT_GE(q.x, x0 - 1e-4f);
    EXPECT_LE(q.x, x1 + 1e-4f);
    EXPECT_NEAR(q.z, 2.0f, 0.5f + 1e-4f);
    EXPECT_FLOAT_EQ(q.y, kGround);
  }
}

TEST_F(TrackDecalTest, APointIsIgnoredRebuildsTheOpenSegmentOrCommitsByItsDistance) {
  const struct {
    float step;  // from the last committed point, along x
    bool kept_in_history;
    bool committed;
  } cases[] = {
      {0.02f, false, false},  // closer than √0.001
      {0.2f, false, false},   // short: the open segment is rebuilt, adding no length
      {0.32f, true, true},    // 0.1024 ≥ 0.1: a segment is committed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    TrackDecal* track = NewTrack(Ground(2.0f, 2.0f));
    ASSERT_NE(track, nullptr);
    ASSERT_TRUE(track->AddPoint(Ground(2.5f, 2.0f), kUp, 1.0f, false));
    const uint32_t history = track->history.Count();
    EXPECT_TRUE(track->AddPoint(Ground(2.0f + c.step, 2.0f), kUp, 1.0f, false));
    EXPECT_EQ(track->history.Count(), history + (c.kept_in_history ? 1 : 0));
    EXPECT_FALSE(track->IsTrackFinalized());
    if (c.step < 0.1f) {
      ExpectStripBetween(*track, 2.0f, 2.5f);
    } else if (c.committed) {
      EXPECT_EQ(track->committed_index_count, track->draw_index_count);
      EXPECT_FLOAT_EQ(track->last_point.x, 2.0f + c.step);
      EXPECT_NEAR(track->length, c.step, 1e-5f);
    } else {
      EXPECT_EQ(track->committed_index_count, 0u);
      EXPECT_FLOAT_EQ(track->last_point.x, 2.0f);
      ExpectStripBetween(*track, 2.0f, 2.0f + c.step);
    }
  }
}

TEST_F(TrackDecalTest, AContinuedTrackStartsJustBehindTheEndWithItsTextureRunningOn) {
  TrackDecal* first = NewTrack(Ground(2.0f, 2.0f));
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->AddPoint(Ground(3.0f, 2.0f), kUp, 1.0f, false));
  ASSERT_TRUE(first->AddPoint(Ground(4.0f, 2.0f), kUp, 1.0f, false));
  first->Finalize(false, 0.0f);
  ASSERT_TRUE(first->IsTrackFinalized());
  EXPECT_FLOAT_EQ(first->v_accum, 2.0f);

  TrackDecal* next = NewTrack(Ground(5.0f, 2.0f), first);
  ASSERT_NE(next, nullptr);
  ASSERT_GE(next->history.Count(), 1u);
  EXPECT_NEAR(next->history[0].position.x, 3.99f, 1e-5f);
  EXPECT_NEAR(next->v_accum, first->v_accum - 0.01f * first->uv_scale, 1e-5f);
  // The new strip starts there: its first vertices carry that coordinate.
  float min_v = INFINITY;
  for (uint32_t v = 0; v < next->draw_vertex_count; ++v) {
    min_v = std::min(min_v, next->vertices[v].v);
  }
  EXPECT_NEAR(min_v, next->v_accum, 1e-4f);
}

TEST_F(TrackDecalTest, AUTurnAddsNoGeometryAndTheTrackGoesOn) {
  TrackDecal* track = NewTrack(Ground(2.0f, 2.0f));
  ASSERT_NE(track, nullptr);
  ASSERT_TRUE(track->AddPoint(Ground(3.0f, 2.0f), kUp, 1.0f, false));
  ASSERT_TRUE(track->AddPoint(Ground(4.0f, 2.0f), kUp, 1.0f, false));
  const uint32_t indices = track->draw_index_count;

  // Back half a unit: the new end edge turns over, its sides cross.
  EXPECT_TRUE(track->AddPoint(Ground(3.5f, 2.0f), kUp, 1.0f, false));
  EXPECT_EQ(track->draw_index_count, indices);
  EXPECT_FALSE(track->IsTrackFinalized());

  EXPECT_TRUE(track->AddPoint(Ground(2.5f, 2.0f), kUp, 1.0f, false));
  EXPECT_GT(track->draw_index_count, indices);
}

TEST_F(TrackDecalTest, OffTheTerrainEachSegmentIsTwoLiftedTriangles) {
  RefPtr<MeshObject> mesh(new MeshObject);
  mesh->AllocateLODs(std::vector<uint32_t>{1}, 1, 0, 0);
  mesh->SetBounds({{-10.0f, 0.0f, -10.0f}, {10.0f, 1.0f, 10.0f}}, 15.0f);
  Entity* crate = NewEntity({0.0f, 0.0f, 0.0f});
  ASSERT_NE(crate->SetVObject(mesh.Get(), nullptr, 0), nullptr);

  TrackDecal* track = NewTrack({0.0f, 1.0f, 2.0f}, nullptr, crate);
  ASSERT_NE(track, nullptr);
  // The first point opens a segment; each later one commits the segment it ends (the open
  // one is built over, not kept).
  const struct {
    float x;
    uint32_t segments;
  } steps[] = {{1.0f, 1}, {2.0f, 1}, {3.0f, 2}, {4.0f, 3}};
  for (const auto& step : steps) {
    ASSERT_TRUE(track->AddPoint({step.x, 1.0f, 2.0f}, kUp, 1.0f, false));
    EXPECT_EQ(track->draw_index_count, step.segments * 6u) << step.x;
    EXPECT_EQ(track->draw_vertex_count, step.segments * 4u) << step.x;
  }
  for (uint32_t v = 0; v < track->draw_vertex_count; ++v) {
    EXPECT_FLOAT_EQ(track->vertices[v].position.y, 1.05f);
  }
  auto* component = ItemCast<MeshObjectComponent>(crate->GetVisualComponent());
  ASSERT_NE(component, nullptr);
  ASSERT_NE(component->GetDecalList(0), nullptr);
  EXPECT_EQ(component->GetDecalList(0)->Tail(), track);
}

TEST_F(TrackDecalTest, FinalizingATrackWithoutGeometryGivesItBackToThePool) {
  for (const bool with_cap : {false, true}) {
    TrackDecal* track = NewTrack(Ground(2.0f, 2.0f));
    ASSERT_NE(track, nullptr);
    track->Finalize(with_cap, 1.0f);
    EXPECT_EQ(pool_.GetFreeCount(DecalKind::kTrack), 1u);
    EXPECT_EQ(entity_world_.Record().decals.GetGrid().GetPendingCount(), 0u);
  }
}

TEST_F(TrackDecalTest, ATrackLongerThanFiftyStops) {
  TrackDecal* track = NewTrack(Ground(1.0f, 2.0f));
  ASSERT_NE(track, nullptr);
  float x = 1.0f;
  bool accepted = true;
  while (accepted && x < 63.0f) {
    x += 1.0f;
    accepted = track->AddPoint(Ground(x, 2.0f), kUp, 1.0f, false);
  }
  EXPECT_FALSE(accepted);
  EXPECT_TRUE(track->IsTrackFinalized());
  // The segment that would pass the limit is not built.
  EXPECT_FLOAT_EQ(track->length, 50.0f);
  EXPECT_FLOAT_EQ(track->last_point.x, 51.0f);
  ExpectStripBetween(*track, 1.0f, 51.0f);
  EXPECT_FALSE(track->AddPoint(Ground(x + 1.0f, 2.0f), kUp, 1.0f, false));
}

TEST_F(TrackDecalTest, AJumpPastTheLengthLimitStopsTheTrackBeforeItIsClipped) {
  MakeTerrain(512, 512);
  // As the first segment, and after one: nothing of the jump is built.
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first);
    TrackDecal* track = NewTrack(Ground(2.0f, 2.0f));
    ASSERT_NE(track, nullptr);
    if (!first) {
      ASSERT_TRUE(track->AddPoint(Ground(3.0f, 2.0f), kUp, 1.0f, false));
    }
    const uint32_t indices = track->draw_index_count;
    const TrackCellRect cells = track->cell_rect;
    EXPECT_FALSE(track->AddPoint(Ground(500.0f, 500.0f), kUp, 1.0f, false));
    EXPECT_TRUE(track->IsTrackFinalized());
    EXPECT_EQ(track->draw_index_count, indices);
    // The cells of the jump were never gathered.
    EXPECT_EQ(track->cell_rect.max_x, cells.max_x);
    EXPECT_EQ(track->cell_rect.max_z, cells.max_z);
    // What the script does with a stopped track.
    track->Finalize(false, 0.0f);
  }
}

TEST_F(TrackDecalTest, ASegmentOverTooManyCellsStopsTheTrack) {
  // With the length limit raised, a diagonal segment spans a square of cells: past the limit of
  // cells one segment may clip against, it is refused.
  const ScopedTrackParams scoped = LongTracksOn(512, 512);
  TrackDecal* track = NewTrack(Ground(2.0f, 2.0f));
  ASSERT_NE(track, nullptr);
  ASSERT_TRUE(track->AddPoint(Ground(3.0f, 3.0f), kUp, 1.0f, false));
  const uint32_t indices = track->draw_index_count;
  EXPECT_FALSE(track->AddPoint(Ground(400.0f, 400.0f), kUp, 1.0f, false));
  EXPECT_TRUE(track->IsTrackFinalized());
  EXPECT_EQ(track->draw_index_count, indices);
}

TEST_F(TrackDecalTest, AFirstSegmentThatCannotBeBuiltEndsTheTrack) {
  // Off the terrain's cells: the segment has no triangles.
  TrackDecal* track = NewTrack(Ground(-10.0f, 2.0f));
  ASSERT_NE(track, nullptr);
  EXPECT_FALSE(track->AddPoint(Ground(-9.0f, 2.0f), kUp, 1.0f, false));
  EXPECT_TRUE(track->IsTrackFinalized());
  EXPECT_FALSE(track->AddPoint(Ground(-8.0f, 2.0f), kUp, 1.0f, false));
  EXPECT_EQ(track->draw_index_count, 0u);
  // Without geometry it goes back to the pool when the script closes it.
  track->Finalize(true, 1.0f);
  EXPECT_EQ(pool_.GetFreeCount(DecalKind::kTrack), 1u);
}

TEST_F(TrackDecalTest, TheHistoryKeepsOnlyPointsThatAddLengthAndIsBounded) {
  TrackDecal* track = NewTrack(Ground(2.0f, 2.0f));
  ASSERT_NE(track, nullptr);
  ASSERT_TRUE(track->AddPoint(Ground(3.0f, 2.0f), kUp, 1.0f, false));
  ASSERT_TRUE(track->AddPoint(Ground(4.0f, 2.0f), kUp, 1.0f, false));
  const uint32_t history = track->history.Count();
  // A point jittering about the end, frame after frame.
  for (int i = 0; i < 1000; ++i) {
    const float wobble = i % 2 == 0 ? 0.1f : -0.1f;
    ASSERT_TRUE(track->AddPoint(Ground(4.0f, 2.0f + wobble), kUp, 1.0f, false)) << i;
  }
  EXPECT_EQ(track->history.Count(), history);

  // A long track of committed points keeps at most the limit.
  const ScopedTrackParams scoped = LongTracksOn(512, 4);
  TrackDecal* long_track = NewTrack(Ground(1.0f, 2.0f));
  ASSERT_NE(long_track, nullptr);
  for (uint32_t i = 1; i <= kTrackHistoryLimit + 100; ++i) {
    ASSERT_TRUE(
        long_track->AddPoint(Ground(1.0f + 0.4f * static_cast<float>(i), 2.0f), kUp, 1.0f, false))
        << i;
  }
  EXPECT_EQ(long_track->history.Count(), kTrackHistoryLimit);
}

TEST_F(TrackDecalTest, ATrackWhoseOwnerIsDeletedStopsWithoutReadingIt) {
  RefPtr<MeshObject> mesh(new MeshObject);
  mesh->AllocateLODs(std::vector<uint32_t>{1}, 1, 0, 0);
  mesh->SetBounds({{-10.0f, 0.0f, -10.0f}, {10.0f, 1.0f, 10.0f}}, 15.0f);
  // Not in entities_: the test deletes it.
  auto* crate = new Entity();
  crate->SetWorld(&entity_world_);
  Matrix34 frame;
  frame.SetIdentity();
  crate->SetWorldTransformFromMatrix(frame, false);
  ASSERT_NE(crate->SetVObject(mesh.Get(), nullptr, 0), nullptr);
  TrackDecal* track = NewTrack({0.0f, 1.0f, 2.0f}, nullptr, crate);
  ASSERT_NE(track, nullptr);
  ASSERT_TRUE(track->AddPoint({1.0f, 1.0f, 2.0f}, kUp, 1.0f, false));
  ASSERT_TRUE(track->AddPoint({2.0f, 1.0f, 2.0f}, kUp, 1.0f, false));
  const Vector3 last = track->GetLastPoint();

  crate->Delete();
  test::DestroyQueuedEntities(entity_world_.delete_queue);
  EXPECT_FALSE(track->AddPoint({3.0f, 1.0f, 2.0f}, kUp, 1.0f, false));
  EXPECT_TRUE(track->IsTrackFinalized());
  EXPECT_TRUE(track->CannotAddTo(terrain_entity_, material_.Get()));
  // Where it last was in the world, as far as the track knows.
  const Vector3 kept = track->GetLastPoint();
  EXPECT_EQ(kept.x, last.x);
  track->Finalize(true, 1.0f);
  // A track that would continue it starts afresh.
  TrackDecal* next = NewTrack(Ground(5.0f, 2.0f), track);
  ASSERT_NE(next, nullptr);
  ASSERT_EQ(next->history.Count(), 1u);
  EXPECT_EQ(next->history[0].position.x, 5.0f);
  next->Finalize(false, 0.0f);
}

TEST_F(TrackDecalTest, GlobalDistancesThatAreNotNumbersChangeNothing) {
  const ScopedTrackParams scoped{TrackDecalParams{}};
  ASSERT_TRUE(SetGlobalTrackParams(0.5f, 0.25f));
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  for (const auto& [min_distance, join_distance] :
       {std::pair{kNaN, 1.0f}, std::pair{1.0f, kInf}, std::pair{-kInf, kNaN}}) {
    EXPECT_FALSE(SetGlobalTrackParams(min_distance, join_distance));
  }
  EXPECT_EQ(GetTrackDecalParams().min_point_distance_sq, 0.25f);
  EXPECT_EQ(GetTrackDecalParams().join_distance_sq, 0.0625f);
}

TEST_F(TrackDecalTest, CreationAnswersNoneWithoutAPoolOrATerrain) {
  SetDecalPool(nullptr);
  EXPECT_EQ(NewTrack(Ground(2.0f, 2.0f)), nullptr);
  SetDecalPool(&pool_);

  // A world without terrain: the record acquired goes back to the pool.
  DecalWorld bare;
  Entity* elsewhere = new Entity();
  elsewhere->SetWorld(&bare);
  EXPECT_EQ(NewTrack(Ground(2.0f, 2.0f), nullptr, elsewhere), nullptr);
  EXPECT_EQ(pool_.GetFreeCount(DecalKind::kTrack), 1u);
  elsewhere->Delete();
}

TEST_F(TrackDecalTest, FinalizeHandsAFarTrackToTheGridsPendingList) {
  const struct {
    float terrain_x;
    DecalCell cell;
    uint32_t pending;
  } cases[] = {
      {0.0f, {0, 0}, 0},    // cell 0: at the reference cell
      {320.0f, {5, 0}, 1},  // 5 cells of 64 away: 25 > 16
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.terrain_x);
    Matrix34 frame;
    frame.SetIdentity();
    frame.position = {c.terrain_x, 0.0f, 0.0f};
    terrain_entity_->SetWorldTransformFromMatrix(frame, false);
    DecalGrid& grid = entity_world_.Record().decals.GetGrid();
    const uint32_t before = grid.GetPendingCount();
    TrackDecal* track = NewTrack(Ground(c.terrain_x + 2.0f, 2.0f));
    ASSERT_NE(track, nullptr);
    ASSERT_TRUE(track->AddPoint(Ground(c.terrain_x + 3.0f, 2.0f), kUp, 1.0f, false));
    track->Finalize(true, 0.5f);
    EXPECT_TRUE(track->IsTrackFinalized());
    EXPECT_EQ(track->grid_cell, c.cell);
    EXPECT_EQ(grid.GetPendingCount() - before, c.pending);
    EXPECT_TRUE(grid.ContainsTrackDecal(track));
  }
}

TEST_F(TrackDecalTest, PointsAndSizesThatAreNotNumbersAreRefused) {
  const struct {
    Vector3 point;
    float width;
  } creations[] = {
      {Ground(2.0f, 2.0f), 0.0f},   {Ground(2.0f, 2.0f), -1.0f},       {Ground(2.0f, 2.0f), NAN},
      {{NAN, kGround, 2.0f}, 1.0f}, {{2.0f, kGround, INFINITY}, 1.0f},
  };
  for (const auto& c : creations) {
    EXPECT_EQ(
        TrackDecal::Create(terrain_entity_, c.point, kUp, c.width, 60.0f, material_, nullptr, 1.0f),
        nullptr);
  }

  TrackDecal* track = NewTrack(Ground(2.0f, 2.0f));
  ASSERT_NE(track, nullptr);
  ASSERT_TRUE(track->AddPoint(Ground(3.0f, 2.0f), kUp, 1.0f, false));
  const uint32_t indices = track->draw_index_count;
  EXPECT_FALSE(track->AddPoint({NAN, kGround, 2.0f}, kUp, 1.0f, false));
  EXPECT_FALSE(track->AddPoint(Ground(4.0f, 2.0f), {0.0f, INFINITY, 0.0f}, 1.0f, false));
  EXPECT_EQ(track->draw_index_count, indices);
  EXPECT_FALSE(track->IsTrackFinalized());
  EXPECT_TRUE(track->AddPoint(Ground(4.0f, 2.0f), kUp, 1.0f, false));
}

TEST_F(TrackDecalTest, ASegmentThatWouldPassSixteenBitIndicesStopsTheTrack) {
  // A strip 280 cells wide welds to about 34000 vertices per 120 cells of length: the second
  // such segment would name vertices past 65535. Long segments need a longer track limit.
  TrackDecalParams params;
  params.max_track_length = 1000.0f;
  const ScopedTrackParams scoped(params);
  MakeTerrain(300, 300);
  TrackDecal* track = TrackDecal::Create(terrain_entity_, Ground(10.0f, 150.0f), kUp, 280.0f, 60.0f,
                                         material_, nullptr, 1.0f);
  ASSERT_NE(track, nullptr);
  ASSERT_TRUE(track->AddPoint(Ground(11.0f, 150.0f), kUp, 1.0f, false));
  ASSERT_TRUE(track->AddPoint(Ground(130.0f, 150.0f), kUp, 1.0f, false));
  const uint32_t indices = track->draw_index_count;
  const uint32_t vertices = track->draw_vertex_count;
  ASSERT_GT(vertices, 30000u);
  ASSERT_LT(vertices, 65536u - 30000u);

  EXPECT_FALSE(track->AddPoint(Ground(250.0f, 150.0f), kUp, 1.0f, false));
  EXPECT_TRUE(track->IsTrackFinalized());
  EXPECT_EQ(track->draw_index_count, indices);
  EXPECT_EQ(track->draw_vertex_count, vertices);
  for (uint32_t i = 0; i < track->draw_index_count; ++i) {
    ASSERT_LT(track->indices[i], track->draw_vertex_count);
  }
}

TEST_F(TrackDecalTest, TheDrawingReadsTheStripWhilePointsAreAdded) {
  TrackDecal* track = NewTrack(Ground(1.0f, 2.0f));
  ASSERT_NE(track, nullptr);
  WorldDecals& decals = entity_world_.Record().decals;
  std::atomic<bool> done{false};
  std::atomic<uint32_t> reads{0};
  // What the drawing does with a listed track: under the decal lock, read its vertices.
  std::thread drawing([&] {
    while (!done.load()) {
      CriticalSectionGuard guard(decals.GetLock());
      float sum = 0.0f;
      for (uint32_t v = 0; v < track->GetVertexCount(); ++v) sum += track->vertices[v].position.x;
      EXPECT_GE(sum, 0.0f);
      reads.fetch_add(1);
    }
  });
  for (float x = 1.5f; x < 40.0f; x += 0.5f) {
    ASSERT_TRUE(track->AddPoint(Ground(x, 2.0f), kUp, 1.0f, false));
  }
  while (reads.load() < 2) std::this_thread::yield();
  done.store(true);
  drawing.join();
  EXPECT_GT(track->vertices.Count(), kTrackDecalStartCapacity);
}

}  // namespace
}  // namespace tsr
