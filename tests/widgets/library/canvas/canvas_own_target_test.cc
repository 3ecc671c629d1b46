// The canvas's own render target on the recording device. (Apart from the other canvas tests:
// the device's copy record and the platform's share a name, so no file includes both.)

#include <gtest/gtest.h>

#include <string>

#include "visual/render/render_target_device.h"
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
  canvas_->Draw(&context_);
  canvas_->Draw(&context_);
  RenderTarget* target = canvas_->GetOwnRenderTarget();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->GetColorFormat(), -49);
  EXPECT_EQ(target->GetFlags(), 0x80u);
  EXPECT_EQ(target->GetName(), "CanvasWidgetRT_map");
  EXPECT_EQ(target->GetWidth(), 200);
  EXPECT_EQ(target->GetHeight(), 100);
  EXPECT_EQ(TargetsMade(), 1);
  // Each frame binds the target and gives the context back its screen afterwards.
  EXPECT_EQ(device_.GetBoundTarget(0), nullptr);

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
