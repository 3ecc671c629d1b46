#pragma once
// What decal tests share: a decal pool installed for the test, a material face that makes
// material variants, and decal materials.

#include <gtest/gtest.h>

#include "support/resource_names.h"
#include "visual/decals/decal_pool.h"
#include "visual/materials/material.h"
#include "visual/render/recording_material_renderer.h"

namespace tsr::test {

class DecalFixture : public ::testing::Test {
 protected:
  DecalFixture() : previous_pool_(GetDecalPool()) { SetDecalPool(&pool_); }
  ~DecalFixture() override { SetDecalPool(previous_pool_); }

  // A material drawn with a technique, made by the recording face.
  RefPtr<Material> MakeMaterial(const char* path) {
    RefPtr<Material> material(new Material(&renderer_, nullptr, MakeName(0, path)));
    material->SetTechniquePass(true, 0);
    return material;
  }

  RecordingMaterialRenderer renderer_;
  DecalPool pool_;

 private:
  DecalPool* previous_pool_;
};

}  // namespace tsr::test
