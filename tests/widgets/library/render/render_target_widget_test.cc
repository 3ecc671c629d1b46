// The world view on the recording device, with a camera renderer that only counts.

#include "widgets/library/render/render_target_widget.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "reflection/containers/base_container.h"
#include "support/worlds/camera_world.h"
#include "visual/device/render_context.h"
#include "visual/device/render_target_device.h"
#include "visual/render/world_camera_renderer.h"
#include "widgets/draw/draw_context.h"
#include "widgets/draw/recording_widget_renderer.h"

namespace tsr {
namespace {

// Stands in for the world rendering: it draws nothing and keeps the count and the last arguments,
// which tell the tests when a view rendered and where.
class CountingCameraRenderer : public WorldCameraRenderer {
 public:
  void RenderCamera(ScreenView* view, WorldBookkeeping& world, int32_t camera, int32_t mode,
                    const WorldCameraParameters& parameters) override {
    ++renders;
    // Read during the call, because the view may bind another target and viewport afterwards.
    last_viewport = GetRenderContext().GetViewport(parameters.context);
    last_parameters = parameters;
  }
  int renders = 0;
  RenderViewport last_viewport;
  WorldCameraParameters last_parameters;
};

// Installs a recording device and the counting renderer globally, binds an 800 x 600 screen target
// and supplies a world with one camera. Tests make views through MakeView, draw them with context_
// and then check the device's call log. Member order matters: the world is destroyed before the
// camera it points to, and the screen target before its device.
class RenderTargetWidgetTest : public testing::Test {
 protected:
  RenderTargetWidgetTest() {
    previous_device_ = SetRenderTargetDevice(&device_);
    previous_renderer_ = SetWorldCameraRenderer(&cameras_);
    screen_ = device_.CreateRenderTarget(800, 600, GetRenderContext().GetTargetFormat(),
                                         device_.GetDefaultDepthFormat(), 0, 0x80, "screen", {});
    device_.SetOutputTarget(0, screen_);
    // Views draw into whatever is bound at slot 0 and have to leave it bound.
    device_.BindRenderTarget(0, screen_.Get());
    context_.renderer = &renderer_;
    context_.clip_rect = {0.0f, 0.0f, 800.0f, 600.0f};
    world_->SetCamera(0, &camera_);
    kind_.RegisterVariables(nullptr, nullptr);
  }
  ~RenderTargetWidgetTest() override {
    // Both globals are put back before the members they point to are destroyed.
    SetWorldCameraRenderer(previous_renderer_);
    SetRenderTargetDevice(previous_device_);
  }

  // A view over (100, 50, 200 x 100) showing camera 0 of the world, loaded with these values.
  RefPtr<RenderTargetWidget> MakeView(const std::vector<std::pair<uint32_t, const char*>>& values) {
    RefPtr<BaseContainer> source = kind_.CreateContainer(ResourceName());
    for (const auto& [index, text] : values) source->SetValueFromText(index, text);
    RefPtr<Widget> made(kind_.CreateWidget());
    RefPtr<RenderTargetWidget> view(ItemCast<RenderTargetWidget>(made.Get()));
    view->LoadFromSource(source.Get());
    view->SetScreenRect({100.0f, 50.0f, 200.0f, 100.0f});
    view->SetWorld(world_.get(), 0);
    return view;
  }
  int Calls(const std::string& prefix) const {
    int count = 0;
    // Matches at the start of the call only, so "CreateRenderTarget" does not count
    // "CreateTemporaryRenderTarget". The comparison adds 0 or 1.
    for (const std::string& call : device_.GetCalls()) count += call.rfind(prefix, 0) == 0;
    return count;
  }

  RecordingRenderTargetDevice device_;
  CountingCameraRenderer cameras_;
  RenderTargetDevice* previous_device_ = nullptr;
  WorldCameraRenderer* previous_renderer_ = nullptr;
  RefPtr<RenderTarget> screen_;
  test::RecordingWidgetRenderer renderer_;
  WidgetDrawContext context_;
  WorldCamera camera_ = test::PerspectiveCamera();
  std::unique_ptr<test::CameraWorld> world_ = std::make_unique<test::CameraWorld>();
  RenderTargetWidgetClass kind_{"RenderTargetWidgetClass", nullptr};
};

using C = RenderTargetWidgetClass;

TEST_F(RenderTargetWidgetTest, ViewsOfOnePeriodTakeTurnsAfterTheirFirstFrame) {
  std::vector<RefPtr<RenderTargetWidget>> views;
  for (int i = 0; i < 3; ++i) {
    // An offset of -1 lets the view pick its own place in the period instead of a fixed one.
    views.push_back(MakeView({{C::refresh_index, "3"}, {C::offset_index, "-1"}}));
  }
  // Each later view starts one frame further on.
  const int first = views[0]->GetFrameCounter();
  // The first counter is not assumed to be 0, so only the distance between the views is checked,
  // modulo the period of 3.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(views[i]->GetFrameCounter(), (first + i) % 3);

  for (auto& view : views) view->Draw(&context_);
  EXPECT_EQ(Calls("CreateRenderTarget WidgetRenderTarget 200x100"), 3);
  EXPECT_EQ(cameras_.renders, 3) << "new targets render at once";
  for (int frame = 2; frame <= 7; ++frame) {
    const int before = cameras_.renders;
    for (auto& view : views) view->Draw(&context_);
    // The three counters differ modulo 3, so exactly one view is due in each frame.
    EXPECT_EQ(cameras_.renders - before, 1) << "frame " << frame;
  }
  EXPECT_EQ(Calls("CreateRenderTarget"), 4) << "only the screen and the three targets";
  // A render goes straight onto the screen (and is kept); in the frames between, the kept
  // picture is composed there: 21 draws, 9 of them renders.
  EXPECT_EQ(Calls("CopyTarget 0 screen 100,50,300,150 -> WidgetRenderTarget 0,0,200,100"), 9);
  // Frames 2 to 7 make 6 * 3 = 18 draws, of which 6 render, leaving 12 compositions. Rectangles in
  // the log are left, top, right, bottom: 200 x 100 at (100, 50) reads 100,50,300,150.
  EXPECT_EQ(Calls("CopyTarget 0 WidgetRenderTarget 0,0,200,100 -> screen 100,50,300,150"), 12);
}

TEST_F(RenderTargetWidgetTest, APeriodOfOneOrLessRendersEveryFrameWithoutATarget) {
  for (const int period : {0, 1, -4}) {
    SCOPED_TRACE(period);
    RefPtr<RenderTargetWidget> view = MakeView({{C::use_engine_scale_index, "0"}});
    view->SetRefresh(period, 5);
    const int before = cameras_.renders;
    for (int frame = 0; frame < 3; ++frame) view->Draw(&context_);
    EXPECT_EQ(cameras_.renders - before, 3);
    // Nothing has to be kept between frames when each one renders, so no target of its own is
    // made.
    EXPECT_EQ(view->GetOwnTarget(), nullptr);
  }
  EXPECT_EQ(Calls("CreateRenderTarget WidgetRenderTarget"), 0);
  // Unscaled and opaque onto a screen of the wanted format: straight into it, at its place.
  EXPECT_EQ(Calls("CreateTemporaryRenderTarget"), 0);
  EXPECT_EQ(cameras_.last_viewport.x, 100);
  EXPECT_EQ(cameras_.last_viewport.width, 200);
  // Drawing straight into the screen leaves it bound.
  EXPECT_EQ(device_.GetBoundTarget(0), screen_.Get());
}

TEST_F(RenderTargetWidgetTest, SettersClampAndStore) {
  RenderTargetWidget view;
  view.SetResolutionScale(1000.0f, 0.0f);
  EXPECT_EQ(view.GetScaleX(), 256.0f);
  // The scale is held within 1/256 and 256, so zero becomes 1/256 and cannot produce an empty
  // target.
  EXPECT_EQ(view.GetScaleY(), 0.00390625f);
  view.SetRefresh(4, 6);
  EXPECT_EQ(view.GetRefreshPeriod(), 4);
  // The offset is reduced by the period: 6 modulo 4 is 2.
  EXPECT_EQ(view.GetFrameCounter(), 2);
  view.SetClearColor(false, 0xFF00FF00u);
  EXPECT_EQ(view.GetClearColor(), 0xFF000000u) << "stored only when enabling";
  view.SetClearColor(true, 0xFF00FF00u);
  EXPECT_EQ(view.GetClearColor(), 0xFF00FF00u);
}

TEST_F(RenderTargetWidgetTest, LoadingReadsEveryProperty) {
  RefPtr<RenderTargetWidget> view = MakeView({{C::camera_index, "2"},
                                              {C::refresh_index, "4"},
                                              {C::offset_index, "7"},
                                              {C::use_engine_scale_index, "0"},
                                              {C::xscale_index, "0.5"},
                                              {C::filter_index, "1"},
                                              {C::format_index, "4"},
                                              {C::use_clear_color_index, "1"},
                                              {C::clear_color_index, "1 0.5 0 1"},
                                              {C::blend_mode_index, "2"}});
  EXPECT_EQ(view->GetRefreshPeriod(), 4);
  // Loading reduces the offset in the same way: 7 modulo 4 is 3.
  EXPECT_EQ(view->GetFrameCounter(), 3);
  EXPECT_FALSE(view->GetUseEngineScale());
  EXPECT_EQ(view->GetScaleX(), 0.5f);
  EXPECT_EQ(view->GetFilter(), 1);
  EXPECT_EQ(view->GetFormat(), 4);
  EXPECT_TRUE(view->GetUseClearColor());
  // The text is red, green, blue, alpha and the stored value has alpha on top: 0.5 * 255 = 127.5
  // rounds to 128, which is 0x80.
  EXPECT_EQ(view->GetClearColor(), 0xFFFF8000u);
  EXPECT_EQ(view->GetBlendMode(), 2);
}

// Without a world, with one that is locked or gone, the visible part is cleared and nothing
// rendered.
TEST_F(RenderTargetWidgetTest, WithoutADrawableWorldTheVisiblePartIsCleared) {
  RefPtr<RenderTargetWidget> view = MakeView({});
  // Cuts the view, which spans x 100 to 300, at 250; the expected clear ends there.
  context_.clip_rect = {0.0f, 0.0f, 250.0f, 600.0f};
  world_->update_lock = 1;
  view->Draw(&context_);
  // Unlocked again so that the next draw depends on the missing world and not on the lock.
  world_->update_lock = 0;
  world_.reset();
  // The view notices that its world was destroyed, so it is not left with a dangling pointer.
  EXPECT_EQ(view->GetWorld(), nullptr);
  view->Draw(&context_);
  view->SetWorld(nullptr, 0);
  view->Draw(&context_);
  EXPECT_EQ(Calls("Clear 0 4 100,50,250,150"), 3);
  EXPECT_EQ(cameras_.renders, 0);
}

TEST_F(RenderTargetWidgetTest, AHalfScaleRendersIntoATemporaryTargetComposedAtTheWidget) {
  RefPtr<RenderTargetWidget> view =
      MakeView({{C::use_engine_scale_index, "0"}, {C::xscale_index, "0.5"}});
  // Partly off screen to the left: the region of the target that shows is composed.
  view->SetScreenRect({-100.0f, 50.0f, 200.0f, 100.0f});
  view->Draw(&context_);
  EXPECT_EQ(Calls("CreateTemporaryRenderTarget WidgetRenderTarget 100x100"), 1);
  // The left half of the widget is off screen. At half scale its visible 100 to 200 maps to 50 to
  // 100 in the target, stretched back to 100 pixels on the screen.
  EXPECT_EQ(Calls("CopyTarget 0 WidgetRenderTarget 50,0,100,100 -> screen 0,50,100,150"), 1);
  EXPECT_EQ(cameras_.renders, 1);
  // The whole target is rendered, including the half that is not shown.
  EXPECT_EQ(cameras_.last_viewport.width, 100);
  // The factor is the inverse of the mean scale: 2 / (0.5 + 1).
  EXPECT_FLOAT_EQ(cameras_.last_parameters.resolution_factor, 2.0f / 1.5f);
  EXPECT_EQ(device_.GetBoundTarget(0), screen_.Get()) << "the screen is bound again";
  // Views opened on the device for the render are closed again by the end of the draw.
  EXPECT_EQ(device_.GetOpenViewCount(), 0u);
}

}  // namespace
}  // namespace tsr
