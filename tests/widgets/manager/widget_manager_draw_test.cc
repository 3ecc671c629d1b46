// The frame update drawing a workspace headless into a software target: where the layout puts
// a widget its colour appears, hidden widgets and what a clipping parent cuts off leave the
// target untouched, and each frame draws once.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "widgets/draw/workspace_draw_fixture.h"
#include "widgets/render_target/rt_texture_widget.h"

namespace tsr {
namespace {

using test::Swatch;
using test::WorkspaceDrawTest;

TEST_F(WorkspaceDrawTest, FramesAppearWhereTheLayoutPutsThemInZOrderAndClipped) {
  Swatch* red = Add(workspace_.Get(), kRed, {10, 10, 60, 40});
  Swatch* green = Add(workspace_.Get(), kGreen, {100, 20, 50, 50});
  // Below the green frame by z-order although added later: covered where they overlap.
  Add(workspace_.Get(), kBlue, {120, 40, 60, 60}, -1);
  // Half outside the red frame, which clips its children.
  red->SetFlags(WidgetFlags::CLIPCHILDREN);
  Add(red, kBlue, {40, 20, 40, 10});
  manager_.Update(0.0f);

  struct Case {
    int x, y;
    uint32_t colour;
  } const kCases[] = {
      {10, 10, kRed},    {69, 49, kRed},    {9, 10, kClear},   {70, 49, kClear}, {100, 20, kGreen},
      {149, 69, kGreen}, {130, 50, kGreen}, {160, 80, kBlue},  {179, 99, kBlue}, {55, 35, kBlue},
      {69, 31, kBlue},   {75, 35, kClear},  {10, 120, kClear},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Pixel(c.x, c.y), c.colour) << "at " << c.x << ", " << c.y;
  }
  EXPECT_EQ(red->draws, 1);
  EXPECT_EQ(green->draws, 1);
}

TEST_F(WorkspaceDrawTest, HiddenWidgetsAndTheirSubtreesDrawNothing) {
  Swatch* hidden = Add(workspace_.Get(), kRed, {10, 10, 60, 40});
  Swatch* below = Add(hidden, kGreen, {0, 0, 20, 20});
  Swatch* shown = Add(workspace_.Get(), kBlue, {100, 10, 20, 20});
  hidden->SetVisible(false);
  manager_.Update(0.0f);
  EXPECT_EQ(hidden->draws, 0);
  EXPECT_EQ(below->draws, 0);
  EXPECT_EQ(shown->draws, 1);
  EXPECT_EQ(Pixel(15, 15), kClear);
  EXPECT_EQ(Pixel(105, 15), kBlue);
  // A workspace that is hidden draws nothing at all.
  workspace_->SetVisible(false);
  manager_.Update(0.0f);
  EXPECT_EQ(shown->draws, 1);
}

TEST_F(WorkspaceDrawTest, EachFrameUpdateDrawsOnceAndOnlyWithARenderer) {
  Swatch* swatch = Add(workspace_.Get(), kRed, {10, 10, 20, 20});
  manager_.Update(0.0f);
  manager_.Update(0.0f);
  EXPECT_EQ(swatch->draws, 2);
  EXPECT_EQ(manager_.GetDrawnFrameCount(), 2u);
  EXPECT_EQ(manager_.GetLastDrawnWidgetCount(), 2u) << "the workspace and the swatch";
  manager_.SetDrawRenderer(nullptr);
  manager_.Update(0.0f);
  EXPECT_EQ(swatch->draws, 2);
  EXPECT_EQ(manager_.GetDrawnFrameCount(), 2u);
}

// A widget with a render target of its own: records its draws and where its image is shown.
class TargetWidget : public FrameWidget {
  TSR_TYPED_ITEM(TargetWidget, FrameWidget);

 public:
  TargetWidget(const char* name, std::vector<std::string>* log) : log_(log) {
    SetName(name);
    SetFlags(WidgetFlags::VISIBLE);
  }
  bool HasOwnRenderTarget() const override { return true; }
  void Draw(WidgetDrawContext*) override { log_->push_back(std::string("draw ") + GetName()); }
  void DrawRenderTarget() override { log_->push_back(std::string("show ") + GetName()); }

 private:
  std::vector<std::string>* log_;
};

// Records its draws into the same log.
class LoggedWidget : public FrameWidget {
  TSR_TYPED_ITEM(LoggedWidget, FrameWidget);

 public:
  LoggedWidget(const char* name, std::vector<std::string>* log) : log_(log) {
    SetName(name);
    SetFlags(WidgetFlags::VISIBLE);
  }
  void Draw(WidgetDrawContext*) override { log_->push_back(std::string("draw ") + GetName()); }

 private:
  std::vector<std::string>* log_;
};

TEST_F(WorkspaceDrawTest, NestedRenderTargetsAreDrawnFirstAndClosedAfterTheirSubtrees) {
  std::vector<std::string> log;
  RefPtr<Widget> before(new LoggedWidget("before", &log));
  RefPtr<Widget> outer(new TargetWidget("outer", &log));
  RefPtr<Widget> inner(new TargetWidget("inner", &log));
  RefPtr<Widget> leaf(new LoggedWidget("leaf", &log));
  workspace_->AddChild(before.Get());
  workspace_->AddChild(outer.Get());
  outer->AddChild(inner.Get());
  inner->AddChild(leaf.Get());
  manager_.Update(0.0f);
  const std::vector<std::string> kFirst = {"draw inner", "draw leaf",  "show inner",
                                           "draw outer", "show outer", "draw before"};
  EXPECT_EQ(log, kFirst);

  // Hidden, the inner target is neither drawn nor shown; a target added later is found.
  log.clear();
  inner->SetVisible(false);
  RefPtr<Widget> late(new TargetWidget("late", &log));
  before->AddChild(late.Get());
  manager_.Update(0.0f);
  const std::vector<std::string> kSecond = {"draw late", "show late", "draw outer", "show outer",
                                            "draw before"};
  EXPECT_EQ(log, kSecond);
}

TEST_F(WorkspaceDrawTest, ARenderTargetWidgetGetsItsSubtreeAndTheBackBufferTheRest) {
  Renderer* previous = SetRenderer(&renderer_);
  RefPtr<RTTextureWidget> nested(new RTTextureWidget());
  nested->SetFlags(WidgetFlags::VISIBLE);
  WidgetSlotPtr slot(new FrameWidgetSlot(100, 10, 40, 40));
  workspace_->AddChild(nested.Get(), slot);
  Add(nested.Get(), kGreen, {0, 0, 10, 10});
  Add(workspace_.Get(), kRed, {10, 10, 20, 20}, 1);  // drawn after the nested target
  manager_.Update(0.0f);

  EXPECT_EQ(Pixel(15, 15), kRed);
  EXPECT_EQ(Pixel(105, 15), kClear) << "the nested tree went into its own target";
  RenderTarget* target = nested->GetRenderTarget();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->GetWidth(), 40u);
  EXPECT_EQ(target->GetName(), "RTTextureWidget");
  // The target's origin is the widget's top left corner.
  EXPECT_EQ(target->GetPixel(5, 5), kGreen);
  EXPECT_EQ(target->GetPixel(15, 5), kClear);
  nested->RemoveFromHierarchy();
  SetRenderer(previous);
}

TEST_F(WorkspaceDrawTest, AWorkspaceGivenATargetDrawsIntoItClearedEachFrame) {
  RefPtr<RenderTarget> target =
      device_.CreateRenderTarget(kWidth, kHeight, -49, 0, 0, kRenderTargetOrdinary, "W", {});
  ASSERT_NE(target.Get(), nullptr);
  workspace_->SetRenderTarget(target);
  Swatch* swatch = Add(workspace_.Get(), kRed, {10, 10, 20, 20});
  manager_.Update(0.0f);
  renderer_.SetRenderTarget(0, kBackBufferTarget);
  EXPECT_EQ(Pixel(15, 15), kClear) << "the back buffer is not drawn into";
  EXPECT_EQ(target->GetPixel(15, 15), kRed);

  swatch->SetVisible(false);
  manager_.Update(0.0f);
  EXPECT_EQ(target->GetPixel(15, 15), kClear);
  workspace_->SetRenderTarget(nullptr);
  renderer_.SetRenderTarget(0, kBackBufferTarget);
}

}  // namespace
}  // namespace tsr
