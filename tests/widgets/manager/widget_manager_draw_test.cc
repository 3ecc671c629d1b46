// The frame update drawing a workspace headless into a software target: where the layout puts
// a widget its colour appears, hidden widgets and what a clipping parent cuts off leave the
// target untouched, and each frame draws once.

#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/render/software_renderer.h"
#include "platform/render/software_widget_renderer.h"
#include "platform/widget_font.h"
#include "widgets/console/console_widget.h"
#include "widgets/controls/rt_texture_widget.h"
#include "widgets/controls/widget_render_target.h"
#include "widgets/draw/draw_context.h"
#include "widgets/draw/draw_test_tools.h"
#include "widgets/frame/frame_widget.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 160;
constexpr uint32_t kClear = 0x00000000;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;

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
    test::FillRectInContextColour(context, GetScreenRect());
  }
  int draws = 0;
};

// Paints each character as a solid cell 6 x 10 pixels (at scale 1) on the bound target, inside
// the clip rectangle it was begun with.
class BoxFont : public WidgetFont {
 public:
  explicit BoxFont(SoftwareRenderer& target) : WidgetFont(14.0f), target_(target) {}
  void BeginText(uint32_t, int32_t clip_mode, const WidgetRect* clip, int32_t, float,
                 const WidgetTextStyle*) override {
    clipped_ = clip_mode == 2 && clip != nullptr;
    if (clipped_) clip_ = *clip;
  }
  void DrawText(uint32_t, float x, float y, const char* characters, int32_t length, uint32_t colour,
                float, float scale_x, float scale_y) override {
    auto* surface = static_cast<cairo_surface_t*>(target_.GetBoundSurface());
    cairo_t* cr = cairo_create(surface);
    if (clipped_) {
      cairo_rectangle(cr, clip_.x, clip_.y, clip_.width, clip_.height);
      cairo_clip(cr);
    }
    cairo_set_source_rgba(cr, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                          (colour & 0xFF) / 255.0, (colour >> 24) / 255.0);
    for (int32_t i = 0; i < length; ++i) {
      if (characters[i] == ' ') continue;
      cairo_rectangle(cr, x + 6.0 * i * scale_x, y, 5.0 * scale_x, 10.0 * scale_y);
    }
    cairo_fill(cr);
    cairo_destroy(cr);
  }
  void DrawTextWide(uint32_t, float, float, const char16_t*, int32_t, uint32_t, float, float,
                    float) override {}
  void EndText(uint32_t) override {}
  void MeasureText(const char*, int32_t length, WidgetTextSize& out, float scale,
                   const WidgetTextStyle*) override {
    out = {6.0f * static_cast<float>(length) * scale, 10.0f * scale};
  }
  void MeasureTextWide(const char16_t*, int32_t length, WidgetTextSize& out, float scale,
                       const WidgetTextStyle*) override {
    out = {6.0f * static_cast<float>(length) * scale, 10.0f * scale};
  }

 private:
  SoftwareRenderer& target_;
  bool clipped_ = false;
  WidgetRect clip_;
};

class WorkspaceDrawTest : public testing::Test {
 protected:
  WorkspaceDrawTest() : widgets_(renderer_) {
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
  ~WorkspaceDrawTest() override { manager_.RemoveRootWidget(workspace_.Get()); }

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
  WidgetManager manager_;
  RefPtr<WorkspaceWidget> workspace_;
};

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

TEST_F(WorkspaceDrawTest, ConsoleLinesAreDrawnInTheirLevelColoursInsideItsRectangle) {
  Add(workspace_.Get(), kBlue, {0, 0, 200, 60});
  RefPtr<ConsoleWidget> console(new ConsoleWidget());
  console->SetFlags(WidgetFlags::VISIBLE);
  console->SetColor({1, 1, 1, 1});
  WidgetSlotPtr slot(new FrameWidgetSlot(0, 60, 200, 80));
  workspace_->AddChild(console.Get(), slot);
  BoxFont* font = new BoxFont(renderer_);
  console->SetFont(font);
  console->AddText(DynStringBase("warn"), 16);
  console->AddText(DynStringBase("error"), 32);
  manager_.Update(0.0f);

  // Rows 16 pixels apart from the console's top: the lines, then the input line.
  EXPECT_EQ(Pixel(1, 61), 0xFFFFFF00);
  EXPECT_EQ(Pixel(1, 77), 0xFFFF0000);
  EXPECT_EQ(Pixel(1, 93), 0xFF333333);
  EXPECT_EQ(Pixel(1, 45), kBlue) << "the frame above is untouched";
  EXPECT_EQ(Pixel(1, 110), kClear);
  // The caret after the prompt, in the console's own colour.
  EXPECT_EQ(Pixel(6 * 6 + 1, 93), 0xFFFFFFFF);
  console->RemoveFromHierarchy();
  console->SetFont(nullptr);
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

TEST_F(WorkspaceDrawTest, NestedRenderTargetsAreDrawnFirstAndShownAtTheirPlace) {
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
  const std::vector<std::string> kFirst = {"draw inner", "draw leaf",   "draw outer",
                                           "show inner", "draw before", "show outer"};
  EXPECT_EQ(log, kFirst);

  // Hidden, the inner target is neither drawn nor shown; a target added later is found.
  log.clear();
  inner->SetVisible(false);
  RefPtr<Widget> late(new TargetWidget("late", &log));
  before->AddChild(late.Get());
  manager_.Update(0.0f);
  const std::vector<std::string> kSecond = {"draw late", "draw outer", "draw before", "show late",
                                            "show outer"};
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
  WidgetRenderTarget* target = nested->GetRenderTarget();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->GetWidth(), 40u);
  ASSERT_TRUE(target->Bind());
  // The target's origin is the widget's top left corner.
  EXPECT_EQ(Pixel(5, 5), kGreen);
  EXPECT_EQ(Pixel(15, 5), kClear);
  renderer_.SetRenderTarget(0, kBackBufferTarget);
  nested->RemoveFromHierarchy();
  SetRenderer(previous);
}

TEST_F(WorkspaceDrawTest, AWorkspaceGivenATargetDrawsIntoItClearedEachFrame) {
  RefPtr<WidgetRenderTarget> target = WidgetRenderTarget::Create(renderer_, kWidth, kHeight);
  ASSERT_NE(target.Get(), nullptr);
  workspace_->SetRenderTarget(target);
  Swatch* swatch = Add(workspace_.Get(), kRed, {10, 10, 20, 20});
  manager_.Update(0.0f);
  renderer_.SetRenderTarget(0, kBackBufferTarget);
  EXPECT_EQ(Pixel(15, 15), kClear) << "the back buffer is not drawn into";
  ASSERT_TRUE(target->Bind());
  EXPECT_EQ(Pixel(15, 15), kRed);

  swatch->SetVisible(false);
  manager_.Update(0.0f);
  ASSERT_TRUE(target->Bind());
  EXPECT_EQ(Pixel(15, 15), kClear);
  workspace_->SetRenderTarget(nullptr);
  renderer_.SetRenderTarget(0, kBackBufferTarget);
}

}  // namespace
}  // namespace tsr
