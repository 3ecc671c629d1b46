// What the scene renderer's picture tests share: a square software output with the host material
// face installed, the dynamic vertex pool, the scene renderer over both and its camera. The
// renderer and material face that were installed come back when the test ends.

#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "host/render/host_material_renderer.h"
#include "host/render/scene_renderer.h"
#include "platform/render.h"
#include "platform/render/software_renderer.h"
#include "system/math/math_types.h"
#include "visual/device/dynamic_geometry_pool.h"
#include "visual/materials/material_renderer.h"

namespace tsr::test {

class ScenePixelsTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kSize = 160;
  static constexpr uint32_t kBackground = 0xFF000000;

  ScenePixelsTest()
      : materials_(renderer_),
        pool_({kStructuredBufferKind, 256 * 1024, 16, 16, 2, 0}),
        scene_(renderer_, pool_) {
    EXPECT_TRUE(renderer_.AddOutput(kSize, kSize));
    EXPECT_TRUE(renderer_.SetRenderTarget(0, kBackBufferTarget));
    renderer_.currentWidth = kSize;
    renderer_.currentHeight = kSize;
    previous_renderer_ = SetRenderer(&renderer_);
    previous_materials_ = SetMaterialRenderer(&materials_);
    camera_.vertical_fov = 0.8f;
  }
  ~ScenePixelsTest() override {
    SetMaterialRenderer(previous_materials_);
    SetRenderer(previous_renderer_);
  }

  // A point in pixels as the scene renderer projects it.
  void Project(const Vector3& world, double& x, double& y) const {
    Matrix34 view;
    Matrix34::Invert(camera_.world, view);
    const Vector3 v = view.axes.right * world.x + view.axes.up * world.y +
                      view.axes.forward * world.z + view.position;
    const double half = kSize * 0.5;
    const double focal = half / std::tan(camera_.vertical_fov * 0.5);
    x = half + v.x / v.z * focal;
    y = half - v.y / v.z * focal;
  }

  SoftwareRenderer renderer_;
  HostMaterialRenderer materials_;
  DynamicGeometryPool pool_;
  SceneRenderer scene_;
  SceneCamera camera_;
  Renderer* previous_renderer_ = nullptr;
  MaterialRenderer* previous_materials_ = nullptr;
};

}  // namespace tsr::test
