#include "widgets/render_target/rt_texture_widget.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/render.h"
#include "platform/render/software_renderer.h"
#include "reflection/base_container.h"
#include "widgets/draw/draw_context.h"
#include "widgets/render_target/rt_texture_widget_class.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;

class RTTextureWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(renderer_.AddOutput(64, 64));
    previous_ = SetRenderer(&renderer_);
  }
  void TearDown() override { SetRenderer(previous_); }

  // The colour of the target's top-left and bottom-right pixels as 0xAARRGGBB, after binding it.
  std::pair<uint32_t, uint32_t> Corners(WidgetRenderTarget& target) {
    EXPECT_TRUE(target.Bind());
    std::unique_ptr<RenderTargetCopy> copy = renderer_.CopyRenderTarget(true);
    EXPECT_NE(copy, nullptr);
    if (copy == nullptr) return {0, 0};
    const auto pack = [](RenderTargetCopy::Bgra p) {
      return static_cast<uint32_t>(p.a) << 24 | static_cast<uint32_t>(p.r) << 16 |
             static_cast<uint32_t>(p.g) << 8 | p.b;
    };
    return {pack(*copy->PixelAt(0, 0)), pack(*copy->PixelAt(copy->width - 1, copy->height - 1))};
  }

  SoftwareRenderer renderer_;
  Renderer* previous_ = nullptr;
  WidgetDrawContext context_;
};

TEST_F(RTTextureWidgetTest, DrawMakesATargetOfTheWidgetSizeAndClearsItUnlessNoClear) {
  RefPtr<RTTextureWidget> widget(new RTTextureWidget());
  EXPECT_NE(widget->GetFlags() & RTTextureWidget::kFlagOwnTarget, 0u);
  EXPECT_EQ(widget->GetRenderTexture(), nullptr);
  widget->SetScreenRect({5.0f, 5.0f, 40.0f, 20.5f});

  renderer_.SetClearColor(kGreen);
  widget->Draw(&context_);
  WidgetRenderTarget* target = widget->GetRenderTarget();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->GetWidth(), 40u);
  EXPECT_EQ(target->GetHeight(), 21u);
  EXPECT_EQ(Corners(*target), std::make_pair(kGreen, kGreen));

  // With "noclear" the next draw keeps what the target holds.
  renderer_.SetClearColor(kBlue);
  widget->SetFlags(RTTextureWidget::kFlagNoClear);
  widget->Draw(&context_);
  EXPECT_EQ(widget->GetRenderTarget(), target);
  EXPECT_EQ(Corners(*target), std::make_pair(kGreen, kGreen));

  widget->ClearFlags(RTTextureWidget::kFlagNoClear);
  widget->Draw(&context_);
  EXPECT_EQ(Corners(*target), std::make_pair(kBlue, kBlue));

  EXPECT_FALSE(target->IsInUse());
  EXPECT_EQ(widget->GetRenderTexture(), target);
  EXPECT_TRUE(target->IsInUse());
}

TEST_F(RTTextureWidgetTest, ANewSizeMakesANewTargetAndNoRendererMakesNone) {
  RefPtr<RTTextureWidget> widget(new RTTextureWidget());
  widget->SetRenderSize(16, 8);
  EXPECT_TRUE(widget->PrepareDraw());
  ASSERT_NE(widget->GetRenderTarget(), nullptr);
  const RenderTargetId first = widget->GetRenderTarget()->GetId();
  EXPECT_EQ(widget->GetRenderTarget()->GetWidth(), 16u);

  widget->SetRenderSize(32, 8);
  widget->Draw(&context_);
  ASSERT_NE(widget->GetRenderTarget(), nullptr);
  EXPECT_EQ(widget->GetRenderTarget()->GetWidth(), 32u);
  // The old target went back to the renderer.
  EXPECT_FALSE(renderer_.SetRenderTarget(0, first));

  SetRenderer(nullptr);
  widget->Draw(&context_);
  EXPECT_EQ(widget->GetRenderTarget(), nullptr);
  SetRenderer(&renderer_);
}

TEST_F(RTTextureWidgetTest, LoadingSetsTheKindFlagsAndTheTargetSize) {
  RTTextureWidgetClass kind("RTTextureWidgetClass", nullptr);
  kind.RegisterVariables(nullptr, nullptr);
  ASSERT_EQ(kind.GetVariableCount(), WidgetClass::kCommonPropertyCount + 4);
  EXPECT_STREQ(kind.GetVariable(RTTextureWidgetClass::render_always_index).name, "render always");
  EXPECT_STREQ(kind.GetVariable(RTTextureWidgetClass::no_clear_index).name, "noclear");

  struct Case {
    const char* render_always;
    const char* no_clear;
    uint32_t kind_flags;
  };
  const Case cases[] = {
      {"0", "0", 0},
      {"1", "0", RTTextureWidget::kFlagRenderAlways},
      {"0", "1", RTTextureWidget::kFlagNoClear},
      {"1", "1", RTTextureWidget::kFlagRenderAlways | RTTextureWidget::kFlagNoClear},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.render_always) + c.no_clear);
    RefPtr<BaseContainer> source = kind.CreateContainer(ResourceName());
    source->SetValueFromText(RTTextureWidgetClass::render_always_index, c.render_always);
    source->SetValueFromText(RTTextureWidgetClass::no_clear_index, c.no_clear);
    source->SetValueFromText(RTTextureWidgetClass::size_index, "64 32");
    RefPtr<Widget> made(kind.CreateWidget());
    auto* widget = ItemCast<RTTextureWidget>(made.Get());
    ASSERT_NE(widget, nullptr);
    widget->ClearFlags(RTTextureWidget::kFlagOwnTarget);
    widget->LoadFromSource(source.Get());
    const uint32_t kind_bits = RTTextureWidget::kFlagRenderAlways | RTTextureWidget::kFlagNoClear;
    EXPECT_EQ(widget->GetFlags() & kind_bits, c.kind_flags);
    EXPECT_NE(widget->GetFlags() & RTTextureWidget::kFlagOwnTarget, 0u);
    EXPECT_EQ(widget->GetRenderWidth(), 64u);
    EXPECT_EQ(widget->GetRenderHeight(), 32u);
  }
}

TEST_F(RTTextureWidgetTest, TheWorkspaceNeverMakesATargetButDrawsIntoOneItIsGiven) {
  RefPtr<WorkspaceWidget> workspace(new WorkspaceWidget());
  EXPECT_TRUE(workspace->PrepareDraw());
  workspace->Draw(&context_);
  EXPECT_EQ(workspace->GetRenderTarget(), nullptr);

  RefPtr<WidgetRenderTarget> target = WidgetRenderTarget::Create(renderer_, 8, 8);
  ASSERT_NE(target.Get(), nullptr);
  workspace->SetRenderTarget(target);
  ASSERT_TRUE(renderer_.SetRenderTarget(0, kBackBufferTarget));
  renderer_.SetClearColor(kBlue);
  workspace->Draw(&context_);
  // The tree is drawn into the given target: it stays bound (8 x 8, not the 64 x 64 back buffer).
  std::unique_ptr<RenderTargetCopy> bound = renderer_.CopyRenderTarget(true);
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound->width, 8u);
  EXPECT_EQ(workspace->GetRenderTarget(), target.Get());
  EXPECT_EQ(Corners(*target), std::make_pair(kBlue, kBlue));
}

}  // namespace
}  // namespace tsr
