/*
 * Follows a widget that draws its children into a render target of its own, using a recording
 * device that notes each call. Draw makes the target on demand from the widget's size and settings
 * and binds it, and DrawRenderTarget closes it again. PrepareDraw comes before Draw: it says
 * whether the children need drawing and drops a target whose size no longer fits. The device is a
 * global setting shared by the widgets, so each test installs its own and puts the former one
 * back.
 */
#include "widgets/render_target/rt_texture_widget.h"

#include <gtest/gtest.h>

#include <string>

#include "reflection/containers/base_container.h"
#include "visual/device/render_target_device.h"
#include "widgets/draw/draw_context.h"
#include "widgets/render_target/resolve_target_format.h"
#include "widgets/render_target/rt_texture_widget_class.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

class RTTextureWidgetTest : public ::testing::Test {
 protected:
  // The setter hands back the device it replaces. TearDown restores that one before device_ is
  // destroyed, so the global does not keep a dangling pointer.
  void SetUp() override { previous_ = SetRenderTargetDevice(&device_); }
  void TearDown() override { SetRenderTargetDevice(previous_); }

  RefPtr<RTTextureWidget> MakeWidget(float width, float height) {
    RefPtr<RTTextureWidget> widget(new RTTextureWidget());
    widget->SetScreenRect({5.0f, 5.0f, width, height});
    return widget;
  }

  RecordingRenderTargetDevice device_;
  RenderTargetDevice* previous_ = nullptr;
  WidgetDrawContext context_;
};

TEST_F(RTTextureWidgetTest, TheTargetTakesFormatDepthFlagsAndNameFromTheSettings) {
  // An output whose depth format "inherit" takes.
  device_.SetOutputTarget(
      0, device_.CreateRenderTarget(8, 8, -41, 80, 0, kRenderTargetOrdinary, "Output", {}));
  // Alpha picks between two formats for the low HDR setting, -49 with it and -48 without. A depth
  // format other than 0 adds the bit 0x40 to the flags, turning 0x80 into 0xc0. The last row
  // expects the pair of the output target, -41 and 80.
  struct Case {
    int32_t format;
    bool allow_alpha;
    int32_t depth_mode;
    const char* name;
    int32_t want_format;
    int32_t want_depth;
    uint32_t want_flags;
    const char* want_name;
  } const kCases[] = {
      {kTargetFormatHdrLow, true, 0, "", -49, 0, 0x80, "RTTextureWidget"},
      {kTargetFormatHdrLow, false, 0, "screen", -48, 0, 0x80, "screen"},
      {kTargetFormatHdrHigh, true, 3, "", 113, 75, 0xc0, "RTTextureWidget"},
      {kTargetFormatLdr, true, 2, "", -41, 80, 0xc0, "RTTextureWidget"},
      {kTargetFormatInherit, false, 1, "", -41, 80, 0xc0, "RTTextureWidget"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.format) + " alpha " + std::to_string(c.allow_alpha));
    // The fraction tells truncation from rounding: 40.9 must give 40, where rounding would give
    // 41.
    RefPtr<RTTextureWidget> widget = MakeWidget(40.9f, 20.0f);
    widget->SetName(c.name);
    widget->SetFormat(c.format);
    widget->SetAllowAlpha(c.allow_alpha);
    widget->SetDepthMode(c.depth_mode);
    widget->Draw(&context_);
    const RenderTarget* target = widget->GetRenderTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetWidth(), 40u) << "truncated";
    EXPECT_EQ(target->GetColorFormat(), c.want_format);
    EXPECT_EQ(target->GetDepthFormat(), c.want_depth);
    EXPECT_EQ(target->GetFlags(), c.want_flags);
    EXPECT_EQ(target->GetName(), c.want_name);
  }
}

TEST_F(RTTextureWidgetTest, DrawBindsAndClearsUnlessNoClearAndClosingUnbinds) {
  RefPtr<RTTextureWidget> widget = MakeWidget(16.0f, 8.0f);
  widget->Draw(&context_);
  widget->DrawRenderTarget();
  widget->SetFlags(RTTextureWidget::kFlagNoClear);
  widget->Draw(&context_);
  // The first Draw creates, binds and clears; the unbind comes from DrawRenderTarget. The second
  // Draw reuses the target, since the size is unchanged, and with the no-clear flag it just binds.
  // The last bind stays open because nothing closes it here.
  const std::vector<std::string> kCalls = {
      "CreateRenderTarget RTTextureWidget 16x8 format -49 depth 0 flags 128",
      "BindRenderTarget 0 RTTextureWidget",
      "Clear 0 4",
      "UnbindRenderTarget 0",
      "BindRenderTarget 0 RTTextureWidget",
  };
  EXPECT_EQ(device_.GetCalls(), kCalls);
}

TEST_F(RTTextureWidgetTest, ChildrenAreRedrawnOnlyAfterLoadingOrTakingTheTexture) {
  RefPtr<RTTextureWidget> widget = MakeWidget(16.0f, 8.0f);
  EXPECT_TRUE(widget->PrepareDraw()) << "a new widget draws once";
  widget->Draw(&context_);
  EXPECT_FALSE(widget->PrepareDraw());
  EXPECT_NE(widget->GetRenderTexture(), nullptr);
  // Taking the texture asks for one redraw. PrepareDraw uses that request up by itself, without a
  // Draw in between, so the next call answers false. Loading raises the request again, even from a
  // null source, while the render-always flag keeps the answer true on repeated calls.
  EXPECT_TRUE(widget->PrepareDraw());
  EXPECT_FALSE(widget->PrepareDraw());
  widget->LoadFromSource(nullptr);
  EXPECT_TRUE(widget->PrepareDraw());
  widget->SetFlags(RTTextureWidget::kFlagRenderAlways);
  EXPECT_TRUE(widget->PrepareDraw());
  EXPECT_TRUE(widget->PrepareDraw());

  // A new size drops the target; the next draw makes one of that size.
  widget->SetScreenRect({0.0f, 0.0f, 32.0f, 8.0f});
  // The old target goes here and not in SetScreenRect or Draw, so PrepareDraw has to run after a
  // change of size.
  widget->PrepareDraw();
  EXPECT_EQ(widget->GetRenderTarget(), nullptr);
  widget->Draw(&context_);
  ASSERT_NE(widget->GetRenderTarget(), nullptr);
  EXPECT_EQ(widget->GetRenderTarget()->GetWidth(), 32u);
}

TEST_F(RTTextureWidgetTest, LoadingReadsTheKindsProperties) {
  RTTextureWidgetClass kind("RTTextureWidgetClass", nullptr);
  kind.RegisterVariables(nullptr, nullptr);
  ASSERT_EQ(kind.GetVariableCount(), WidgetClass::kCommonPropertyCount + 5);
  // The container is created after RegisterVariables, so that it has the kind's own properties to
  // fill.
  RefPtr<BaseContainer> source = kind.CreateContainer(ResourceName());
  source->SetValueFromText(RTTextureWidgetClass::render_always_index, "1");
  source->SetValueFromText(RTTextureWidgetClass::format_index, "4");
  source->SetValueFromText(RTTextureWidgetClass::allow_alpha_index, "1");
  source->SetValueFromText(RTTextureWidgetClass::use_depth_index, "2");
  RefPtr<Widget> made(kind.CreateWidget());
  // The cast gives a borrowed pointer, and null for another kind of widget; made keeps the object
  // alive.
  auto* widget = ItemCast<RTTextureWidget>(made.Get());
  ASSERT_NE(widget, nullptr);
  widget->LoadFromSource(source.Get());
  EXPECT_NE(widget->GetFlags() & RTTextureWidget::kFlagRenderAlways, 0u);
  EXPECT_EQ(widget->GetFlags() & RTTextureWidget::kFlagNoClear, 0u);
  EXPECT_EQ(widget->GetFormat(), kTargetFormatHdrLow);
  EXPECT_TRUE(widget->GetAllowAlpha());
  EXPECT_EQ(widget->GetDepthMode(), RTTextureWidget::kDepthLowQuality);
}

TEST_F(RTTextureWidgetTest, WithoutADeviceNothingIsMadeAndTheWorkspaceMakesNoTarget) {
  // The recording device is still installed here, so the missing target is the workspace's own
  // doing and not due to the lack of a device.
  RefPtr<WorkspaceWidget> workspace(new WorkspaceWidget());
  EXPECT_TRUE(workspace->PrepareDraw());
  workspace->Draw(&context_);
  EXPECT_EQ(workspace->GetRenderTarget(), nullptr);

  SetRenderTargetDevice(nullptr);
  RefPtr<RTTextureWidget> widget = MakeWidget(16.0f, 8.0f);
  widget->Draw(&context_);
  EXPECT_EQ(widget->GetRenderTarget(), nullptr);
}

}  // namespace
}  // namespace tsr
