// The canvas's own render target on the recording device. (Apart from the other canvas tests:
// the device's copy record and the platform's share a name, so no file includes both.)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "visual/device/render_target_device.h"
#include "widgets/draw/draw_context.h"
#include "widgets/draw/recording_widget_renderer.h"
#include "widgets/library/canvas/canvas_widget.h"

namespace tsr {
namespace {

class CanvasOwnTargetTest : public testing::Test {
 protected:
  CanvasOwnTargetTest() : canvas_(new CanvasWidget()) {
    ResetWidgetDrawState();
    context_.renderer = &renderer_;
    canvas_->SetScreenRect({10.0f, 20.0f, 200.0f, 100.0f});
    canvas_->SetUseOwnRenderTarget(true);
    previous_device_ = SetRenderTargetDevice(&device_);
  }
  ~CanvasOwnTargetTest() override {
    SetRenderTargetDevice(previous_device_);
    ResetWidgetDrawState();
  }
  int TargetsMade() const {
    int made = 0;
    for (const std::string& call : device_.GetCalls()) {
      made += call.rfind("CreateRenderTarget", 0) == 0 ? 1 : 0;
    }
    return made;
  }

  RefPtr<CanvasWidget> canvas_;
  test::RecordingWidgetRenderer renderer_;
  WidgetDrawContext context_;
  RecordingRenderTargetDevice device_;
  RenderTargetDevice* previous_device_ = nullptr;
};

TEST_F(CanvasOwnTargetTest, TheTargetIsNamedMadeOnceAndRemadeAfterAResize) {
  canvas_->SetName("map");
  RefPtr<RenderTarget> screen =
      device_.CreateRenderTarget(400, 300, -49, 0, 0, 0x80, "screen", RenderClearValues{});
  device_.BindRenderTarget(0, screen.Get());
  device_.ClearCalls();
  canvas_->Draw(&context_);
  // A new target is cleared while it is bound, not the screen drawn so far; the screen is bound
  // again after the frame and the target composed onto it.
  const std::vector<std::string> first_frame = device_.GetCalls();
  ASSERT_GE(first_frame.size(), 4u);
  EXPECT_EQ(first_frame[0].rfind("CreateRenderTarget CanvasWidgetRT_map 200x100", 0), 0u);
  EXPECT_EQ(first_frame[1], "BindRenderTarget 0 CanvasWidgetRT_map");
  EXPECT_EQ(first_frame[2], "Clear 0 4");
  EXPECT_EQ(first_frame[3], "BindRenderTarget 0 screen");
  EXPECT_EQ(first_frame.back().rfind("CopyTarget 0 CanvasWidgetRT_map", 0), 0u);
  EXPECT_EQ(device_.GetBoundTarget(0), screen.Get());
  canvas_->Draw(&context_);
  RenderTarget* target = canvas_->GetOwnRenderTarget();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->GetColorFormat(), -49);
  EXPECT_EQ(target->GetFlags(), 0x80u);
  EXPECT_EQ(target->GetName(), "CanvasWidgetRT_map");
  EXPECT_EQ(target->GetWidth(), 200);
  EXPECT_EQ(target->GetHeight(), 100);
  EXPECT_EQ(TargetsMade(), 1);

  canvas_->SetScreenRect({10.0f, 20.0f, 150.5f, 100.0f});
  canvas_->Draw(&context_);
  ASSERT_NE(canvas_->GetOwnRenderTarget(), nullptr);
  EXPECT_EQ(canvas_->GetOwnRenderTarget()->GetWidth(), 150);
  EXPECT_EQ(TargetsMade(), 2);
}

TEST_F(CanvasOwnTargetTest, LessThanAPixelWideDrawsNothingAndMakesNoTarget) {
  canvas_->SetScreenRect({0.0f, 0.0f, 0.5f, 100.0f});
  canvas_->Draw(&context_);
  EXPECT_EQ(canvas_->GetOwnRenderTarget(), nullptr);
  EXPECT_TRUE(device_.GetCalls().empty());
}

}  // namespace
}  // namespace tsr
