/*
 * Draws a camera target through a ScreenView and reads the recorded calls to see which copy it
 * asked for. The draw returns false until a process-wide device is set and that device has an
 * output for context 0.
 */
#include "visual/device/screen_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "visual/device/render_target_device.h"

namespace tsr {
namespace {

TEST(ScreenViewTest, ATargetIsCopiedIntoTheOutputThroughTheDevice) {
  ScreenView view;
  RefPtr<RenderTarget> camera;
  EXPECT_FALSE(view.DrawTarget(camera.Get(), {0, 0, 10, 10})) << "no device";

  RecordingRenderTargetDevice device;
  RenderTargetDevice* previous = SetRenderTargetDevice(&device);
  camera = device.CreateRenderTarget(64, 32, -49, 0, 0, 0x80, "camera", {});
  EXPECT_FALSE(view.DrawTarget(camera.Get(), {0, 0, 10, 10})) << "no output";
  device.SetOutputTarget(0, device.CreateRenderTarget(320, 200, -49, 75, 0, 0x80, "screen", {}));
  device.ClearCalls();
  EXPECT_TRUE(view.DrawTarget(camera.Get(), {10, 20, 138, 84}));
  // The whole 64 x 32 source is taken, and the rectangle's 128 x 64 doubles it.
  EXPECT_EQ(device.GetCalls(), std::vector<std::string>{
                                   "CopyTarget 0 camera 0,0,64,32 -> screen 10,20,138,84 blend 0"});
  SetRenderTargetDevice(previous);
}

}  // namespace
}  // namespace tsr
