// The console drawn by the frame update into a software target: its lines in their level
// colours and its input line with the caret, inside its own rectangle.

#include <cairo.h>
#include <gtest/gtest.h>

#include "platform/render/software_renderer.h"
#include "platform/widget_font.h"
#include "widgets/console/console_widget.h"
#include "widgets/draw/workspace_draw_fixture.h"

namespace tsr {
namespace {

using test::WorkspaceDrawTest;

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

}  // namespace
}  // namespace tsr
