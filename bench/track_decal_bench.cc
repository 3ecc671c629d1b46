// Track decals laid on a flat terrain, at n and 4n: a track of n committed points (the time per
// point stays the same, so a track costs n), and a jump of n cells across the terrain (refused
// before any cell is clipped, so its time does not grow with n). Items per second are points.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "entity_runtime/entities/entity.h"
#include "support/worlds/visual_test_world.h"
#include "system/resources/resource_name.h"
#include "visual/decals/decal_pool.h"
#include "visual/decals/tracks/terrain.h"
#include "visual/decals/tracks/track_decal.h"
#include "visual/decals/tracks/track_decal_params.h"
#include "visual/materials/material.h"
#include "visual/materials/recording_material_renderer.h"

namespace {

using namespace tsr;

constexpr Vector3 kUp{0.0f, 1.0f, 0.0f};
// Stored height 1 at scale 0.5, one step above: the ground lies at y 1.
constexpr float kGround = 1.0f;
// Between committed points: 0.16 ≥ 0.1 commits each one.
constexpr float kPointStep = 0.4f;

// A terrain of cells_x × cells_z unit cells in its own world, with a decal pool and a material.
class TrackBed {
 public:
  TrackBed(uint32_t cells_x, uint32_t cells_z) : previous_pool_(SetDecalPool(&pool_)) {
    terrain_ = new Entity();
    terrain_->SetWorld(&world_);
    Matrix34 frame;
    frame.SetIdentity();
    terrain_->SetWorldTransformFromMatrix(frame, false);
    auto field = std::make_unique<TerrainHeightField>();
    field->Reset(cells_x + 1, cells_z + 1, 1.0f, 1);
    field->height_scale = 0.5f;
    world_.Record().height_field = std::move(field);
    world_.Record().AttachTerrain(terrain_);
  }
  ~TrackBed() {
    terrain_->Delete();
    SetDecalPool(previous_pool_);
  }

  TrackDecal* NewTrack(float x, float z) {
    return TrackDecal::Create(terrain_, {x, kGround, z}, kUp, 1.0f, 60.0f, material_, nullptr,
                              1.0f);
  }
  // What a script's RemoveDecal does; a track that never got geometry is closed instead.
  void Remove(TrackDecal* track) {
    if (!world_.Record().decals.RemoveDecal(track)) track->Finalize(false, 0.0f);
  }

 private:
  RecordingMaterialRenderer renderer_;
  DecalPool pool_;
  DecalPool* previous_pool_;
  test::VisualTestWorld world_;
  Entity* terrain_ = nullptr;
  RefPtr<Material> material_{new Material(&renderer_, nullptr, ResourceName())};
};

void BM_TrackOfPoints(benchmark::State& state) {
  const auto points = static_cast<uint32_t>(state.range(0));
  TrackDecalParams params;
  params.max_track_length = 1e6f;
  const TrackDecalParams saved = SetTrackDecalParams(params);
  TrackBed bed(static_cast<uint32_t>(kPointStep * static_cast<float>(points)) + 8, 4);
  for (auto _ : state) {
    TrackDecal* track = bed.NewTrack(1.0f, 2.0f);
    for (uint32_t i = 1; i <= points; ++i) {
      const float x = 1.0f + kPointStep * static_cast<float>(i);
      if (!track->AddPoint({x, kGround, 2.0f}, kUp, 1.0f, false)) state.SkipWithError("stopped");
    }
    benchmark::DoNotOptimize(track->draw_index_count);
    bed.Remove(track);
  }
  state.SetItemsProcessed(state.iterations() * points);
  SetTrackDecalParams(saved);
}
BENCHMARK(BM_TrackOfPoints)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_TrackJumpOfCells(benchmark::State& state) {
  const auto cells = static_cast<uint32_t>(state.range(0));
  TrackBed bed(cells + 8, cells + 8);
  const float far = 2.0f + static_cast<float>(cells);
  for (auto _ : state) {
    TrackDecal* track = bed.NewTrack(2.0f, 2.0f);
    track->AddPoint({3.0f, kGround, 3.0f}, kUp, 1.0f, false);
    if (track->AddPoint({far, kGround, far}, kUp, 1.0f, false)) state.SkipWithError("built");
    bed.Remove(track);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TrackJumpOfCells)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
