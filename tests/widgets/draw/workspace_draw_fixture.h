#pragma once
// A workspace drawn headless by the frame update into a software target of 200 x 160 pixels
// (the render device over the same renderer installed),
// with frames that fill their rectangles in their colour and a readout of single pixels: what
// the drawing tests of the framework and of the widget kinds above it share.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "platform/render.h"
#include "platform/render/software_renderer.h"
#include "platform/render/software_widget_renderer.h"
#include "visual/device/software_renderer_device.h"
#include "widgets/draw/draw_context.h"
#include "widgets/draw/draw_test_tools.h"
#include "widgets/frame/frame_widget.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr::test {

// A frame that fills its rectangle in the colour the walk hands it, counting its draws.
class Swatch : public FrameWidget {
  TSR_TYPED_ITEM(Swatch, FrameWidget);

 public:
  explicit Swatch(uint32_t colour) {
    SetFlags(WidgetFlags::VISIBLE);
    SetColor({((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f,
              (colour & 0xFF) / 255.0f, (colour >> 24) / 255.0f});
  }
  void Draw(WidgetDrawContext* context) override {
    ++draws;
    FillRectInContextColour(context, GetScreenRect());
  }
  int draws = 0;
};

class WorkspaceDrawTest : public testing::Test {
 protected:
  static constexpr int kWidth = 200;
  static constexpr int kHeight = 160;
  static constexpr uint32_t kClear = 0x00000000;
  static constexpr uint32_t kRed = 0xFFFF0000;
  static constexpr uint32_t kGreen = 0xFF00FF00;
  static constexpr uint32_t kBlue = 0xFF0000FF;

  WorkspaceDrawTest()
      : widgets_(renderer_), device_(renderer_), previous_device_(SetRenderTargetDevice(&device_)) {
    ResetWidgetDrawState();
    renderer_.AddOutput(kWidth, kHeight);
    renderer_.SetClearColor(kClear);
    renderer_.SetRenderTarget(0, kBackBufferTarget);
    renderer_.Clear(0, kClearColor, nullptr, nullptr);
    manager_.reference_width = kWidth;
    manager_.reference_height = kHeight;
    manager_.SetDrawRenderer(&widgets_);
    workspace_ = RefPtr<WorkspaceWidget>(new WorkspaceWidget());
    workspace_->SetFlags(WidgetFlags::VISIBLE);
    manager_.AddRootWidget(workspace_.Get());
  }
  ~WorkspaceDrawTest() override {
    manager_.RemoveRootWidget(workspace_.Get());
    SetRenderTargetDevice(previous_device_);
  }

  Swatch* Add(Widget* parent, uint32_t colour, WidgetRect at, int32_t z_order = 0) {
    RefPtr<Swatch> swatch(new Swatch(colour));
    swatch->SetZOrder(z_order);
    WidgetSlotPtr slot(new FrameWidgetSlot(at.x, at.y, at.width, at.height));
    parent->AddChild(swatch.Get(), slot);
    return swatch.Get();
  }

  // The pixel as 0xAARRGGBB.
  uint32_t Pixel(int x, int y) {
    std::unique_ptr<RenderTargetCopy> copy = renderer_.CopyRenderTarget(true);
    const uint8_t* p = copy->pixels.data() + y * copy->stride + x * 4;
    return static_cast<uint32_t>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
  }

  SoftwareRenderer renderer_;
  SoftwareWidgetRenderer widgets_;
  SoftwareRendererDevice device_;
  RenderTargetDevice* previous_device_;
  WidgetManager manager_;
  RefPtr<WorkspaceWidget> workspace_;
};

}  // namespace tsr::test
