#pragma once
// Shared fixture of the decal tests: a decal pool installed for the test, a world's decal
// bookkeeping, and materials to give decals.

#include <gtest/gtest.h>

#include <cstdint>

#include "system/resources/resource_name.h"
#include "visual/decals/decal.h"
#include "visual/decals/decal_pool.h"
#include "visual/decals/tracks/track_decal.h"
#include "visual/decals/world_decals.h"
#include "visual/materials/material.h"
#include "visual/materials/recording_material_renderer.h"

namespace tsr::test {

class DecalTest : public ::testing::Test {
 protected:
  DecalTest() : previous_pool_(SetDecalPool(&pool_)) {}
  ~DecalTest() override { SetDecalPool(previous_pool_); }

  RefPtr<Material> NewMaterial() {
    return RefPtr<Material>(new Material(&renderer_, nullptr, ResourceName()));
  }

  // A static decal as a builder leaves it: built, `triangles` triangles around `center`.
  StaticDecal* BuiltStatic(const RefPtr<Material>& material, Vector3 center, float size,
                           uint32_t triangles = 1, uint32_t flags = 0) {
    auto* decal = static_cast<StaticDecal*>(
        pool_.AcquireDecal(DecalKind::kStatic, material, nullptr, flags, 3, 3 * triangles));
    decal->vertices.Reserve(3);
    for (int i = 0; i < 3; ++i) decal->vertices.Push(StaticDecalVertex{});
    for (uint32_t i = 0; i < 3 * triangles; ++i) decal->indices.Push(static_cast<uint16_t>(i % 3));
    decal->center = center;
    decal->size = size;
    decal->triangle_count = triangles;
    decal->flags |= kDecalBuilt;
    return decal;
  }

  TrackDecal* NewTrack(const RefPtr<Material>& material) {
    return static_cast<TrackDecal*>(
        pool_.AcquireDecal(DecalKind::kTrack, material, nullptr, 0, 0, 0));
  }

  RecordingMaterialRenderer renderer_;
  DecalPool pool_;
  DecalPool* previous_pool_;
  WorldDecals world_;
};

}  // namespace tsr::test
